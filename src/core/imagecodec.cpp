#include "imagecodec.h"

#include "canvasheader.h"
#include "exifblock.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <zlib.h>

namespace zuvo {

namespace {

int roundedSide(double side)
{
    return std::max(1, int(std::lround(side)));
}

QSize scaledBy(QSize size, double factor)
{
    return {roundedSide(size.width() * factor), roundedSide(size.height() * factor)};
}

bool tooLarge(qint64 width, qint64 height)
{
    return width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels;
}

// The cost of a picture is decided before decoding: a header may state any
// size, and Qt allocates and fills all of it whatever the data holds (a GIF's
// whole screen, an animated WebP's whole canvas, a JPEG or BMP whose data
// ends at once as a grey or blank picture). So a picture may not state more
// pixels than its coded data can hold, counted from the bytes that carry
// pixels only (GIF image data, a JPEG's first scan, a run-length BMP's runs);
// pictures that cost little anyway are let through.
constexpr qint64 kPixelsAlwaysAllowed = 2048 * 2048;

// Formats that code an empty canvas honestly in a few bytes have no such
// bound: a WebP frame's lossless code can spend no bits on a pixel, a
// run-length BMP skips a row in two bytes, an arithmetic-coded JPEG spends a
// tiny fraction of a bit on a block. Their canvas is held to the size such
// pictures have in life (animations, screenshots, old clip art).
constexpr qint64 kCheapCanvasPixels = 4096 * 4096;

bool gifCouldHold(qint64 pixels, qint64 canHold)
{
    return pixels <= kPixelsAlwaysAllowed || pixels <= canHold;
}

// Qt decodes a JPEG cut short as a success with a grey lower part. Markers
// are walked (an EXIF thumbnail inside APP1 is skipped whole) to the first
// start of scan; the file must end its image after it. In the entropy-coded
// data an FF byte is always followed by 00 or a restart marker, so FF D9 can
// only be the real end.
bool jpegEndsItsImage(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype pos = 2; // after the start-of-image marker
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return false;
        while (pos + 1 < size && data[pos + 1] == 0xFF)
            ++pos; // fill bytes
        if (pos + 1 >= size)
            return false;
        const uchar marker = data[pos + 1];
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD9 || pos + 2 > size)
            return false; // ends before any scan
        const int length = qFromBigEndian<quint16>(data + pos);
        if (marker == 0xDA) {
            const qsizetype end = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
            return end >= pos + length;
        }
        if (length < 2)
            return false;
        pos += length;
    }
    return false;
}

// A JPEG's first scan, as its markers give it.
struct JpegScan {
    qint64 blocks = 0;       // the 8 x 8 blocks it codes
    qint64 codedBytes = 0;   // its entropy-coded data, up to the next marker
    bool arithmetic = false; // coded by the arithmetic coder, not Huffman's
};

// Every block of a Huffman-coded scan spends at least one bit (a DC
// difference code, or a refinement bit), so a scan of fewer bits than blocks
// stops short, and libjpeg fills the rest grey without an error. A
// progressive file must start with such a DC scan; one that does not is held
// to the same count. Nothing when no frame header comes before the first
// scan (Qt reads no such file).
std::optional<JpegScan> readJpegFirstScan(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    QList<Component> components;
    qint64 width = 0;
    qint64 height = 0;
    bool arithmetic = false;
    qsizetype pos = 2; // after the start-of-image marker
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return std::nullopt;
        while (pos + 1 < size && data[pos + 1] == 0xFF)
            ++pos; // fill bytes
        if (pos + 1 >= size)
            return std::nullopt;
        const uchar marker = data[pos + 1];
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD9 || pos + 2 > size)
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(data + pos);
        if (length < 2 || pos + length > size)
            return std::nullopt;
        const uchar *segment = data + pos + 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 8) {
            height = qFromBigEndian<quint16>(segment + 1);
            width = qFromBigEndian<quint16>(segment + 3);
            arithmetic = marker >= 0xC9;
            components.clear();
            for (int i = 0; i < segment[5] && 8 + 3 * (i + 1) <= length; ++i) {
                const uchar sampling = segment[6 + 3 * i + 1];
                components.append({segment[6 + 3 * i], std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
        } else if (marker == 0xDA) {
            if (components.isEmpty() || length < 3)
                return std::nullopt;
            int hMax = 1;
            int vMax = 1;
            for (const Component &c : components) {
                hMax = std::max(hMax, c.h);
                vMax = std::max(vMax, c.v);
            }
            JpegScan scan;
            scan.arithmetic = arithmetic;
            for (int i = 0; i < segment[0] && 3 + 2 * (i + 1) <= length; ++i) {
                for (const Component &c : components) {
                    if (c.id != segment[1 + 2 * i])
                        continue;
                    const qint64 columns = (width * c.h + hMax - 1) / hMax;
                    const qint64 rows = (height * c.v + vMax - 1) / vMax;
                    scan.blocks += ((columns + 7) / 8) * ((rows + 7) / 8);
                    break;
                }
            }
            // In coded data an FF byte is followed by 00 (a stuffed FF) or a
            // restart marker; any other marker ends the scan.
            const qsizetype start = pos + length;
            qsizetype end = start;
            for (;;) {
                const void *ff = std::memchr(data + end, 0xFF, size_t(size - end));
                if (!ff) {
                    end = size;
                    break;
                }
                end = static_cast<const uchar *>(ff) - data;
                if (end + 1 >= size)
                    break;
                const uchar next = data[end + 1];
                if (next != 0x00 && (next < 0xD0 || next > 0xD7))
                    break;
                end += 2;
            }
            scan.codedBytes = end - start;
            return scan;
        }
        pos += length;
    }
    return std::nullopt;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// libpng allocates a chunk's whole declared length before it reads it, and
// Qt's allocation limit only covers the pixels: a 90-byte file could ask for
// a gigabyte. Every chunk must therefore lie inside the file, and the file
// must reach IEND (Qt refuses one that does not, after decoding every row).
// libpng checks a chunk's CRC only once it has read the chunk, so a critical
// chunk whose stated length falls 1-4 bytes short (its data running into its
// CRC) lies inside the file and still cost a whole decode: its CRC is checked
// here. An ancillary chunk with a bad CRC is libpng's to skip. Text chunks
// are dropped before Qt sees them: nothing here shows or keeps them, and a
// compressed one could inflate. Nothing (and the reason) for a damaged file.
std::optional<QByteArray> pngForReading(const QByteArray &bytes, QString *whyNot)
{
    const auto damaged = [whyNot](const char *what) -> std::optional<QByteArray> {
        *whyNot = QStringLiteral("damaged PNG: ") + QLatin1String(what);
        return std::nullopt;
    };
    QByteArray kept;
    qsizetype copiedTo = 0; // bytes before this were kept or dropped already
    qsizetype pos = kPngSignature.size();
    for (;;) {
        if (bytes.size() - pos < 12)
            return damaged(pos == bytes.size() ? "it ends before IEND" : "a chunk runs past the end of the file");
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
        if (length > quint64(bytes.size() - pos - 12))
            return damaged("a chunk runs past the end of the file");
        const QByteArrayView type(bytes.constData() + pos + 4, 4);
        const qsizetype next = pos + 12 + qsizetype(length);
        const bool critical = (type[0] & 0x20) == 0; // an upper-case first letter
        if (critical) {
            const auto *typeAndData = reinterpret_cast<const Bytef *>(type.data());
            const uLong crc = crc32_z(crc32(0, nullptr, 0), typeAndData, z_size_t(length) + 4);
            if (crc != qFromBigEndian<quint32>(bytes.constData() + next - 4))
                return damaged("a chunk does not match its CRC");
        }
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            kept.append(QByteArrayView(bytes).sliced(copiedTo, pos - copiedTo));
            copiedTo = next;
        }
        pos = next;
        if (type == "IEND")
            break;
    }
    if (copiedTo == 0)
        return bytes; // no text: no copy
    kept.append(QByteArrayView(bytes).sliced(copiedTo));
    return kept;
}

// A PNG without an alpha channel or a transparent colour (a "tRNS" found
// anywhere counts as one: a false match only costs a whole read).
bool pngIsOpaque(const QByteArray &bytes)
{
    const int colourType = bytes.size() > 25 ? uchar(bytes[25]) : 6; // in IHDR, the first chunk
    return (colourType == 0 || colourType == 2 || colourType == 3) && !bytes.contains("tRNS");
}

// What a BMP's header says, from our own reading: Qt reports a top-down
// picture (negative height) as an invalid size, so its own answer would skip
// the size check.
struct BmpHeader {
    qint64 dataOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way they run
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
};

std::optional<BmpHeader> readBmpHeader(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return std::nullopt;
    BmpHeader header;
    header.dataOffset = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    if (headerSize == 12) { // the old OS/2 header
        header.width = qFromLittleEndian<quint16>(data + 18);
        header.height = qFromLittleEndian<quint16>(data + 20);
        header.bitsPerPixel = qFromLittleEndian<quint16>(data + 24);
    } else {
        if (bytes.size() < 34)
            return std::nullopt;
        header.width = qFromLittleEndian<qint32>(data + 18);
        header.height = qFromLittleEndian<qint32>(data + 22);
        if (header.height < 0)
            header.height = -header.height; // top row first
        header.bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
        header.compression = qFromLittleEndian<quint32>(data + 30);
    }
    if (header.width <= 0 || header.height <= 0)
        return std::nullopt;
    return header;
}

// Qt also decodes a BMP cut short as a success. Uncompressed rows have a
// known size, so the file must hold all of them. Sides beyond the decoder's
// limit never hold (and keep the sums below far from overflow).
bool bmpHoldsItsRows(const BmpHeader &header, qint64 fileSize)
{
    if (header.width > kMaxImageSide || header.height > kMaxImageSide)
        return false;
    const bool uncompressed = header.compression == 0 || header.compression == 3 || header.compression == 6;
    if (!uncompressed)
        return true; // run-length rows have no fixed size; Qt checks those itself
    const quint64 rowBytes = (quint64(header.bitsPerPixel) * quint64(header.width) + 31) / 32 * 4;
    return quint64(fileSize) >= quint64(header.dataOffset) + rowBytes * quint64(header.height);
}

bool isRunLength(const BmpHeader &header) { return header.compression == 1 || header.compression == 2; }

// The pixels a run-length BMP's stream codes, walked to its end-of-bitmap
// (or its last whole pair): repeated runs and literal runs. An end of line
// or a delta skips pixels without coding them, and Qt leaves them blank.
qint64 runLengthCodedPixels(const QByteArray &bytes, const BmpHeader &header)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    const bool fourBits = header.compression == 2;
    qint64 coded = 0;
    for (qsizetype pos = qsizetype(std::min<qint64>(header.dataOffset, size)); size - pos >= 2;) {
        const int count = data[pos];
        const int code = data[pos + 1];
        pos += 2;
        if (count > 0) {
            coded += count;
        } else if (code == 1) {
            break; // end of bitmap
        } else if (code == 2) {
            pos += 2; // a delta: right and down
        } else if (code >= 3) {
            const qsizetype literal = fourBits ? (code + 1) / 2 : code;
            const qsizetype padded = (literal + 1) & ~qsizetype(1); // to 16 bits
            coded += std::min<qint64>(code, fourBits ? 2 * (size - pos) : size - pos);
            pos += padded;
        } // code 0: end of line
    }
    return coded;
}

// A run-length stream that codes less than this share of the pixels its
// header states is no picture; real encoders code every pixel.
constexpr qint64 kRunLengthCodedShare = 4; // one in four

// Qt's handler turns by EXIF for JPEG (and by the TIFF tag) itself; for the
// other formats that carry an EXIF block the turn is read here.
QImageIOHandler::Transformations transformationOf(int exifOrientation)
{
    switch (exifOrientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// Mirrored and flipped first, then a quarter clockwise: Qt's own order.
QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    const bool mirror = turn.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = turn.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// A plain copy of the pixels: no text keys (PNG chunks, JPEG comments), which
// Qt would otherwise write back into every file saved from it, and no colour
// space (the pixels are sRGB by then).
QImage withoutMetadata(const QImage &image)
{
    QImage plain(image.size(), image.format());
    if (plain.isNull())
        return plain;
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plain.scanLine(y), image.constScanLine(y), size_t(rowBytes));
    plain.setDotsPerMeterX(image.dotsPerMeterX());
    plain.setDotsPerMeterY(image.dotsPerMeterY());
    return plain;
}

struct OpenedReader {
    QBuffer buffer;
    QImageReader reader;
    QByteArray format;
    QSize stored;  // as in the file, checked against the limits
    QSize upright; // after the EXIF turn
    QImageIOHandler::Transformations turn;
    bool turnedByQt = false; // else turned by us after the read
    std::optional<BmpHeader> bmp;

    OpenedReader() { useImageAllocationLimit(); }

    // Reads the header and checks the size it gives. False (and the reason)
    // for no picture Qt reads, a PNG chunk past the end, a size the header
    // does not give, and a picture over the limits.
    bool open(const QByteArray &bytes, QString *whyNot)
    {
        const auto fail = [whyNot](const QString &reason) {
            if (whyNot)
                *whyNot = reason;
            return false;
        };
        if (bytes.startsWith(kPngSignature)) {
            QString damage;
            std::optional<QByteArray> png = pngForReading(bytes, &damage);
            if (!png)
                return fail(damage);
            buffer.setData(*png);
        } else {
            buffer.setData(bytes);
        }
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        if (!reader.canRead())
            return fail(QStringLiteral("not a picture this app reads: ") + reader.errorString());
        format = reader.format();
        qint64 width = -1;
        qint64 height = -1;
        if (format == "bmp") {
            bmp = readBmpHeader(bytes);
            if (bmp) {
                width = bmp->width;
                height = bmp->height;
            }
            if (bmp && isRunLength(*bmp)) {
                const qint64 stated = width * height;
                if (stated > kCheapCanvasPixels)
                    return fail(QStringLiteral("run-length BMP too large: %1 x %2 pixels").arg(width).arg(height));
                if (stated > kPixelsAlwaysAllowed && runLengthCodedPixels(bytes, *bmp) * kRunLengthCodedShare < stated)
                    return fail(QStringLiteral("damaged BMP: its runs code far fewer than %1 x %2 pixels")
                                    .arg(width)
                                    .arg(height));
            }
        } else if (format == "gif" || format == "webp") {
            // Qt answers the first frame's size but paints the whole canvas
            // (its WebP reader allocates it before it answers): sized and
            // checked from our own reading of the file, before Qt reads on.
            const std::optional<CanvasHeader> canvas =
                format == "gif" ? readGifCanvas(bytes) : readWebpCanvas(bytes);
            if (canvas) {
                if (tooLarge(canvas->widest, canvas->tallest))
                    return fail(QStringLiteral("picture too large: %1 x %2 pixels")
                                    .arg(canvas->widest)
                                    .arg(canvas->tallest));
                const qint64 stated = canvas->widest * canvas->tallest;
                if (format == "gif" && !gifCouldHold(stated, canvas->mostPixelsCoded))
                    return fail(QStringLiteral("damaged GIF: its image data cannot hold %1 x %2 pixels")
                                    .arg(canvas->widest)
                                    .arg(canvas->tallest));
                if (canvas->animated && stated > kCheapCanvasPixels)
                    return fail(QStringLiteral("animation too large: %1 x %2 pixels")
                                    .arg(canvas->widest)
                                    .arg(canvas->tallest));
                width = canvas->painted.width();
                height = canvas->painted.height();
            }
        } else if (const QSize size = reader.size(); size.isValid()) {
            width = size.width();
            height = size.height();
        }
        if (format == "jpeg" && width > 0 && height > 0) {
            const std::optional<JpegScan> scan = readJpegFirstScan(bytes);
            if (!scan)
                return fail(QStringLiteral("damaged JPEG: no scan follows its frame header"));
            const qint64 stated = width * height;
            if (scan->arithmetic && stated > kCheapCanvasPixels)
                return fail(QStringLiteral("arithmetic-coded JPEG too large: %1 x %2 pixels").arg(width).arg(height));
            if (!scan->arithmetic && stated > kPixelsAlwaysAllowed && scan->codedBytes * 8 < scan->blocks)
                return fail(QStringLiteral("damaged JPEG: a first scan of %1 bytes cannot hold %2 blocks")
                                .arg(scan->codedBytes)
                                .arg(scan->blocks));
        }
        // A size that was not checked is never decoded: Qt would make up one
        // from whatever the data says.
        if (width <= 0 || height <= 0)
            return fail(QStringLiteral("the picture's header gives no size"));
        if (tooLarge(width, height))
            return fail(QStringLiteral("picture too large: %1 x %2 pixels").arg(width).arg(height));
        stored = QSize(int(width), int(height));
        turn = reader.transformation();
        turnedByQt = turn != QImageIOHandler::TransformationNone;
        if (!turnedByQt && (format == "png" || format == "webp"))
            turn = transformationOf(exifOrientation(readExifBlock(bytes)));
        upright = turn.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
        return true;
    }

    bool quarterTurned() const { return turn.testFlag(QImageIOHandler::TransformationRotate90); }
};

} // namespace

QSize targetSize(QSize upright, ImageTarget target)
{
    if (upright.isEmpty())
        return upright;
    const double w = upright.width();
    const double h = upright.height();
    const int cap = target.size.width();
    switch (target.kind) {
    case ImageTarget::Kind::full:
        return upright;
    case ImageTarget::Kind::longestSide: {
        const double longer = std::max(w, h);
        return cap > 0 && longer > cap ? scaledBy(upright, cap / longer) : upright;
    }
    case ImageTarget::Kind::width:
        return cap > 0 && w > cap ? scaledBy(upright, cap / w) : upright;
    case ImageTarget::Kind::covering: {
        if (target.size.isEmpty())
            return upright;
        const double factor = std::max(target.size.width() / w, target.size.height() / h);
        return factor < 1 ? scaledBy(upright, factor) : upright;
    }
    }
    return upright;
}

void useImageAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kImageAllocationLimitMb); });
}

std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target, QString *whyNot)
{
    const auto fail = [whyNot](const QString &reason) -> std::optional<QImage> {
        if (whyNot)
            *whyNot = reason;
        return std::nullopt;
    };
    try {
        OpenedReader opened;
        if (!opened.open(bytes, whyNot))
            return std::nullopt;
        QImageReader &reader = opened.reader;
        if (opened.format == "jpeg" && !jpegEndsItsImage(bytes))
            return fail(QStringLiteral("damaged JPEG: it ends before its image does"));
        if (opened.bmp && !bmpHoldsItsRows(*opened.bmp, bytes.size()))
            return fail(QStringLiteral("damaged BMP: it ends before its last row"));

        const QSize wanted = targetSize(opened.upright, target);
        // The size before the turn: the turn comes last.
        const QSize wantedAsStored = opened.quarterTurned() ? wanted.transposed() : wanted;
        // JPEG scales while it decodes (then averages to the exact size), and
        // Qt reads an opaque PNG row by row into the smaller size: a large
        // photo or scan is never held at full size (a 60 MP PNG's preview
        // took 250 MB, now 18). Qt's PNG scaler averages colours without
        // their alpha, so a PNG with transparency is read whole.
        const bool scalesWhileReading = opened.format == "jpeg" || (opened.format == "png" && pngIsOpaque(bytes));
        if (scalesWhileReading && wanted.isValid() && wanted != opened.upright)
            reader.setScaledSize(wantedAsStored);

        QImage image;
        if (!reader.read(&image))
            return fail(QStringLiteral("could not decode the picture: ") + reader.errorString());
        // Before scaling: Qt scales a palette picture as opaque when it does
        // not know the palette's alpha, and half-transparent pixels came out solid.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        const QSize readAs = opened.turnedByQt ? wanted : wantedAsStored;
        if (wanted.isValid() && image.size() != readAs)
            image = image.scaled(readAs, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
            // Draw and save as sRGB, as screens and viewers assume.
            image.convertToColorSpace(QColorSpace::SRgb);
        }
        if (!image.textKeys().isEmpty() || image.colorSpace().isValid())
            image = withoutMetadata(image);
        if (!opened.turnedByQt)
            image = turned(std::move(image), opened.turn);
        if (image.isNull())
            return fail(QStringLiteral("not enough memory for the picture"));
        return image;
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("not enough memory for the picture"));
    }
}

QSize readImageSize(const QByteArray &bytes)
{
    OpenedReader opened;
    if (!opened.open(bytes, nullptr))
        return {};
    return opened.upright;
}

QByteArray encodeWebp(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image)) {
        qInfo("WebP encoding failed: %s", qPrintable(writer.errorString()));
        return {};
    }
    return bytes;
}

} // namespace zuvo
