#include "imagecodec.h"

#include "boxaverager.h"
#include "canvasheader.h"
#include "exifblock.h"
#include "imagememorybudget.h"
#include "tiffbandreader.h"
#include "webpscaledreader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <tiffio.h>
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

// Checks that recognise a forged header refuse only what no encoder
// writes; pictures that cost little anyway are never looked at by them.
constexpr qint64 kPixelsAlwaysAllowed = 2048 * 2048;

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
    int components = 0;      // in the frame
    // A progressive file, or one whose first scan leaves out a component,
    // is read through a coefficient buffer for the whole picture (128 bytes
    // a block), at any output size: libjpeg allocates it before the first
    // row comes out.
    qint64 coefficientBytes = 0;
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
    bool progressive = false;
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
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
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
            scan.components = int(components.size());
            if (progressive || segment[0] < components.size()) {
                const qint64 mcuColumns = (width + 8 * hMax - 1) / (8 * hMax);
                const qint64 mcuRows = (height + 8 * vMax - 1) / (8 * vMax);
                for (const Component &c : components)
                    scan.coefficientBytes += mcuColumns * c.h * mcuRows * c.v * 128;
            }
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

// The formats the app accepts, read from the first bytes: Qt is then told
// which decoder to use, so no other decoder it has (XBM, ICO, PPM, SVG...)
// ever sees a file, whatever its name.
QByteArray acceptedFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith(kPngSignature))
        return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return "bmp";
    if (bytes.size() >= 16 && bytes.startsWith("RIFF") && QByteArrayView(bytes).sliced(8, 4) == "WEBP")
        return "webp";
    if (bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4))
        || bytes.startsWith(QByteArrayView("II+\0", 4)) || bytes.startsWith(QByteArrayView("MM\0+", 4)))
        return "tiff";
    return {};
}

// Bits a pixel of what Qt's PNG decoder answers, from IHDR (and any tRNS):
// 1-bit grey and palette stay 1-bit, other grey and palette pictures 8 bits
// (a colour table), 16-bit grey 16 (64 with a transparent colour), colour
// or grey with alpha 32, or 64 at 16 bits a channel.
int pngDecodedBits(const QByteArray &bytes)
{
    if (bytes.size() < 29)
        return 64;
    const int depth = uchar(bytes[24]);
    const int colourType = uchar(bytes[25]);
    if (colourType == 0 && depth == 16)
        return bytes.contains("tRNS") ? 64 : 16;
    if (colourType == 0 || colourType == 3)
        return depth == 1 ? 1 : 8;
    return depth == 16 ? 64 : 32;
}

// Qt reads only an 8-bit colour PNG without alpha or a transparent colour,
// not interlaced, row by row into a smaller size; every other PNG is read
// whole (its scaler averages colours without their alpha).
bool pngScalesWhileReading(const QByteArray &bytes)
{
    return bytes.size() > 28 && uchar(bytes[24]) == 8 && uchar(bytes[25]) == 2 && uchar(bytes[28]) == 0
           && !bytes.contains("tRNS");
}

// Bits a pixel of what Qt's TIFF decoder answers for the first directory:
// bilevel 1, grey and palette 8, 16-bit grey 16, 16 bits a channel 64,
// floating point 128, anything else 32. 128 when the directory does not parse.
int tiffDecodedBits(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 8 || data[2] + data[3] != 42) // classic TIFF only; BigTIFF is costed at the most
        return 128;
    const bool big = data[0] == 'M';
    const auto u16 = [&](qsizetype at) { return big ? qFromBigEndian<quint16>(data + at) : qFromLittleEndian<quint16>(data + at); };
    const auto u32 = [&](qsizetype at) { return big ? qFromBigEndian<quint32>(data + at) : qFromLittleEndian<quint32>(data + at); };
    const quint32 ifd = u32(4);
    if (ifd < 8 || qsizetype(ifd) > size - 2)
        return 128;
    const int count = u16(ifd);
    int bitsPerSample = 1;
    int samples = 1;
    int sampleFormat = 1;
    for (int i = 0; i < count && qsizetype(ifd) + 2 + (i + 1) * 12 <= size; ++i) {
        const qsizetype entry = qsizetype(ifd) + 2 + i * 12;
        const int tag = u16(entry);
        const int type = u16(entry + 2);
        const quint32 values = u32(entry + 4);
        // A SHORT's first value is in the entry while two fit, else where it points.
        qsizetype at = entry + 8;
        if (type == 3 && values > 2) {
            at = qsizetype(u32(entry + 8));
            if (at > size - 2)
                return 128;
        }
        const int value = type == 3 ? u16(at) : type == 4 ? int(std::min<quint32>(u32(at), 1 << 16)) : 0;
        if (tag == 258)
            bitsPerSample = value;
        else if (tag == 277)
            samples = value;
        else if (tag == 339)
            sampleFormat = value;
    }
    if (sampleFormat == 3 || bitsPerSample > 16)
        return 128;
    if (samples == 1)
        return bitsPerSample == 1 ? 1 : bitsPerSample == 16 ? 16 : 8;
    return bitsPerSample == 16 ? 64 : 32;
}

qint64 bytesFor(qint64 pixels, int bits) { return (pixels * bits + 7) / 8; }

// A smaller copy of `source` as Format_ARGB32_Premultiplied, each pixel the
// average of the source pixels that fall in it. Read a row at a time, so a
// 1-bit, grey, palette or 16-bit picture is never widened whole (Qt's smooth
// scaling first converts all of it to 32 or 64 bits).
QImage boxScaled(const QImage &source, QSize to)
{
    BoxAverager averager(source.size(), to);
    if (!averager.isValid())
        return {};
    const QList<QRgb> palette = source.colorTable();
    const bool mono = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB;
    quint32 ink[2] = {0, 0};
    if (mono) {
        for (int i = 0; i < 2; ++i)
            ink[i] = qPremultiply(palette.value(i, i ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    }
    for (int y = 0; y < source.height(); ++y) {
        if (mono) {
            averager.addMonoRow(source.constScanLine(y), source.format() == QImage::Format_Mono, ink);
            continue;
        }
        QImage row(source.constScanLine(y), source.width(), 1, source.bytesPerLine(), source.format());
        if (!palette.isEmpty())
            row.setColorTable(palette);
        row = std::move(row).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (row.isNull())
            return {};
        averager.addRow(reinterpret_cast<const quint32 *>(row.constScanLine(0)));
    }
    QImage out = averager.finish();
    out.setColorSpace(source.colorSpace());
    return out;
}

// The pixels of `image` handed out with `reservation` held until the last
// QImage sharing them is gone. A new image header over the same buffer: no
// text keys (PNG chunks, JPEG comments, which Qt would write back into every
// file saved from it) and no colour space (the pixels are sRGB by then).
struct HeldPixels {
    QImage image;
    ImageReservation reservation;
};

QImage holdingReservation(QImage image, ImageReservation reservation)
{
    const QSize size = image.size();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QImage::Format format = image.format();
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    reservation.shrinkTo(image.sizeInBytes());
    auto *held = new HeldPixels{std::move(image), std::move(reservation)};
    uchar *bits = held->image.bits(); // ours alone: no copy
    QImage out(
        bits, size.width(), size.height(), bytesPerLine, format,
        [](void *info) { delete static_cast<HeldPixels *>(info); }, held);
    if (out.isNull()) {
        delete held;
        return out;
    }
    out.setDotsPerMeterX(dpmX);
    out.setDotsPerMeterY(dpmY);
    return out;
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
    std::optional<CanvasHeader> canvas; // a GIF's or WebP's
    int decodedBits = 32;     // a pixel of what Qt's decoder answers, read whole
    qint64 extraDecoded = 0;  // bytes the decoder holds beside its answer
    ImageRefusal refusal;

    OpenedReader() { useImageAllocationLimit(); }

    // Reads the header and checks the size it gives; Qt's decoder is not
    // asked for anything that allocates pixels. False (the reason, and its
    // kind in `refusal`) for bytes of no accepted format, a damaged header,
    // a size the header does not give, and a picture over the outer bound.
    bool open(const QByteArray &bytes, QString *whyNot)
    {
        const auto fail = [&](ImageRefusal::Kind kind, const QString &reason) {
            refusal.kind = kind;
            if (whyNot)
                *whyNot = reason;
            return false;
        };
        format = acceptedFormat(bytes);
        if (format.isEmpty())
            return fail(ImageRefusal::Kind::notAPicture, QStringLiteral("a picture the app does not read"));
        if (format == "png") {
            QString damage;
            std::optional<QByteArray> png = pngForReading(bytes, &damage);
            if (!png)
                return fail(ImageRefusal::Kind::damaged, damage);
            buffer.setData(*png);
        } else {
            buffer.setData(bytes);
        }
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        // Qt turns JPEGs by their EXIF and TIFFs by their tag; the other
        // formats' EXIF is read here.
        reader.setAutoTransform(format == "jpeg" || format == "tiff");
        if (!reader.canRead())
            return fail(ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged %1: %2").arg(QLatin1String(format), reader.errorString()));
        qint64 width = -1;
        qint64 height = -1;
        if (format == "bmp") {
            bmp = readBmpHeader(bytes);
            if (bmp) {
                width = bmp->width;
                height = bmp->height;
                decodedBits = bmp->bitsPerPixel == 1 ? 1 : bmp->bitsPerPixel <= 8 ? 8 : 32;
            }
        } else if (format == "gif" || format == "webp") {
            // Qt answers the first frame's size but paints the whole canvas
            // (its WebP reader allocates it before it answers): sized from
            // our own reading of the file, before Qt reads on.
            canvas = format == "gif" ? readGifCanvas(bytes) : readWebpCanvas(bytes);
            if (canvas) {
                if (tooLarge(canvas->widest, canvas->tallest))
                    return failTooLarge(QSize(int(std::min<qint64>(canvas->widest, INT_MAX)),
                                              int(std::min<qint64>(canvas->tallest, INT_MAX))),
                                        whyNot);
                width = canvas->painted.width();
                height = canvas->painted.height();
                const qint64 screen = width * height;
                if (format == "gif") {
                    // A real frame's data codes every pixel of its rectangle.
                    if (canvas->firstFramePixels > kPixelsAlwaysAllowed
                        && canvas->firstFramePixels > canvas->firstFrameCodable)
                        return fail(ImageRefusal::Kind::damaged,
                                    QStringLiteral("damaged GIF: its first frame's image data cannot hold %1 pixels")
                                        .arg(canvas->firstFramePixels));
                    // The screen Qt paints on and the copy of it the reader
                    // keeps for the next frame, whatever the frame's size.
                    extraDecoded = screen * 4;
                } else {
                    // libwebp's own buffers (a lossless picture is decoded
                    // whole into pixels of its own, measured at a second
                    // answer's size); for an animation also the canvas Qt
                    // composes on and the frame drawn onto it.
                    extraDecoded = (canvas->lossless ? screen * 4 : screen)
                                   + (canvas->animated ? screen * 4 * 2 : 0);
                }
            }
        } else if (const QSize size = reader.size(); size.isValid()) {
            width = size.width();
            height = size.height();
            decodedBits = format == "png" ? pngDecodedBits(bytes) : format == "tiff" ? tiffDecodedBits(bytes) : 32;
        }
        if (format == "jpeg" && width > 0 && height > 0) {
            const std::optional<JpegScan> scan = readJpegFirstScan(bytes);
            if (!scan)
                return fail(ImageRefusal::Kind::damaged, QStringLiteral("damaged JPEG: no scan follows its frame header"));
            decodedBits = scan->components == 1 ? 8 : 32;
            extraDecoded = scan->coefficientBytes;
            if (!scan->arithmetic && width * height > kPixelsAlwaysAllowed && scan->codedBytes * 8 < scan->blocks)
                return fail(ImageRefusal::Kind::damaged,
                            QStringLiteral("damaged JPEG: a first scan of %1 bytes cannot hold %2 blocks")
                                .arg(scan->codedBytes)
                                .arg(scan->blocks));
        }
        // A size that was not checked is never decoded: Qt would make up one
        // from whatever the data says.
        if (width <= 0 || height <= 0)
            return fail(ImageRefusal::Kind::damaged, QStringLiteral("the picture's header gives no size"));
        if (tooLarge(width, height))
            return failTooLarge(QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX))),
                                whyNot);
        stored = QSize(int(width), int(height));
        refusal.size = stored;
        if (reader.autoTransform()) {
            turn = reader.transformation();
            turnedByQt = turn != QImageIOHandler::TransformationNone;
        } else if (format == "png" || format == "webp") {
            turn = transformationOf(exifOrientation(readExifBlock(bytes)));
        }
        upright = turn.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
        return true;
    }

    bool failTooLarge(QSize size, QString *whyNot)
    {
        refusal = {ImageRefusal::Kind::tooLarge, size};
        if (whyNot)
            *whyNot = QStringLiteral("too large to open on this computer: %1 x %2 pixels")
                          .arg(size.width())
                          .arg(size.height());
        return false;
    }

    bool quarterTurned() const { return turn.testFlag(QImageIOHandler::TransformationRotate90); }
};

// How a decode of an opened picture goes, and what it holds at its peak.
struct DecodePlan {
    enum class Way {
        whole,        // Qt reads it as stored, then it is made smaller
        scaledByQt,   // Qt's JPEG and PNG readers read at the size
        tiffBands,    // libtiff's rows and strips, averaged as they come
        webpScaled,   // libwebp's scaled decode
    };
    QSize wanted;         // upright
    Way way = Way::whole;
    qint64 cost = 0;      // bytes, the most held at once
    qint64 decodedWhole = 0; // bytes the decoder holds at the picture's full size (0 when it never does)
    bool turnedByQt() const { return way == Way::whole || way == Way::scaledByQt; }
};

// The side libjpeg decodes at when Qt asks it for `wanted` (it scales by
// M/8 to no less than Qt's 1/denominator).
qint64 jpegScaledSide(qint64 side, int denominator)
{
    const int eighths = (8 + denominator - 1) / denominator;
    return (side * eighths + 7) / 8;
}

DecodePlan planDecode(const OpenedReader &opened, const QByteArray &bytes, ImageTarget target)
{
    DecodePlan plan;
    plan.wanted = targetSize(opened.upright, target);
    const bool smaller = plan.wanted != opened.upright;
    const qint64 pixels = qint64(opened.stored.width()) * opened.stored.height();
    const qint64 out = qint64(plan.wanted.width()) * plan.wanted.height() * 4;
    const bool weTurn = !opened.turnedByQt && opened.turn != QImageIOHandler::TransformationNone;
    const bool ourQuarter = weTurn && opened.quarterTurned();
    const QSize wantedAsStored = opened.quarterTurned() ? plan.wanted.transposed() : plan.wanted;
    // A TIFF through its strips or tiles and a still WebP by libwebp's
    // scaling are read at the size by our own readers, turned by us after.
    if (smaller && opened.format == "tiff") {
        if (const std::optional<TiffBandPlan> bands = planTiffBands(bytes, wantedAsStored);
            bands && bands->size == opened.stored) {
            plan.way = DecodePlan::Way::tiffBands;
            plan.cost = bands->readingBytes + (opened.quarterTurned() ? out * 2 : out);
            return plan;
        }
    }
    if (smaller && opened.format == "webp" && opened.canvas && !opened.canvas->animated) {
        if (const std::optional<WebpScaledPlan> scaled = planWebpScaled(bytes, wantedAsStored);
            scaled && scaled->size == opened.stored) {
            plan.way = DecodePlan::Way::webpScaled;
            plan.decodedWhole = scaled->heldWhole;
            plan.cost = scaled->heldWhole + scaled->readingBytes + (ourQuarter ? out * 2 : out);
            return plan;
        }
    }
    // JPEG scales while it decodes (then averages to the exact size), Qt
    // reads some PNGs row by row into the smaller size; Qt's other decoders
    // read whole.
    if (smaller && (opened.format == "jpeg" || (opened.format == "png" && pngScalesWhileReading(bytes)))) {
        plan.way = DecodePlan::Way::scaledByQt;
        qint64 read = out;
        if (opened.format == "jpeg") {
            const int denominator = std::clamp(std::min(opened.stored.width() / std::max(1, wantedAsStored.width()),
                                                        opened.stored.height() / std::max(1, wantedAsStored.height())),
                                               1, 8);
            read = jpegScaledSide(opened.stored.width(), denominator)
                   * jpegScaledSide(opened.stored.height(), denominator) * 4;
        }
        // What the decoder holds for the whole picture (a progressive JPEG's
        // coefficients) beside the read, Qt's scaled copy of it, its turn and
        // ours. A JPEG whose DCT scaling gives the size exactly has no scaled
        // copy, and one turn at most is held beside the answer.
        plan.decodedWhole = opened.extraDecoded;
        qint64 held = read * 2 + out * 2;
        if (opened.format == "jpeg") {
            held = read == out ? read : read + out;
            if (opened.turn != QImageIOHandler::TransformationNone)
                held = std::max(held, out * 2);
        }
        plan.cost = held + qint64(opened.stored.width()) * 16 + opened.extraDecoded;
        return plan;
    }
    const qint64 decoded = bytesFor(pixels, opened.decodedBits) + opened.extraDecoded;
    plan.decodedWhole = decoded;
    const qint64 read = opened.turnedByQt ? decoded * 2 : decoded; // Qt's turn makes a copy
    const bool widensInPlace = opened.decodedBits == 32 && !smaller;
    const qint64 converted = widensInPlace ? decoded : decoded + out;
    plan.cost = std::max({read, converted, ourQuarter ? out * 2 : out});
    return plan;
}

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
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(kImageAllocationLimitMb);
        // Qt's TIFF reader leaves libtiff's handlers in place, which print a
        // line to stderr for each damaged row of a page: the gate gives the
        // reason instead.
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    });
}

std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target, QString *whyNot, ImageRefusal *refusal)
{
    ImageRefusal unused;
    ImageRefusal &told = refusal ? *refusal : unused;
    told = {};
    const auto fail = [&](ImageRefusal::Kind kind, const QString &reason) -> std::optional<QImage> {
        told.kind = kind;
        if (whyNot)
            *whyNot = reason;
        return std::nullopt;
    };
    try {
        QImage image;
        ImageReservation reservation;
        {
            OpenedReader opened;
            const bool open = opened.open(bytes, whyNot);
            told = opened.refusal;
            if (!open)
                return std::nullopt;
            QImageReader &reader = opened.reader;
            if (opened.format == "jpeg" && !jpegEndsItsImage(bytes))
                return fail(ImageRefusal::Kind::damaged, QStringLiteral("damaged JPEG: it ends before its image does"));
            if (opened.bmp && !bmpHoldsItsRows(*opened.bmp, bytes.size()))
                return fail(ImageRefusal::Kind::damaged, QStringLiteral("damaged BMP: it ends before its last row"));

            const DecodePlan plan = planDecode(opened, bytes, target);
            const QString size = QStringLiteral("%1 x %2 pixels").arg(opened.stored.width()).arg(opened.stored.height());
            if (target.preview && plan.decodedWhole > kPreviewMemoryBytes)
                return fail(ImageRefusal::Kind::tooLarge,
                            QStringLiteral("too large to preview: %1 would take %2 MB").arg(size).arg(plan.cost >> 20));
            ImageMemoryBudget &budget = ImageMemoryBudget::process();
            switch (budget.reserve(plan.cost, ImageMemoryBudget::waitOnThisThread())) {
            case ImageMemoryBudget::Outcome::tooLarge:
                return fail(ImageRefusal::Kind::tooLarge,
                            QStringLiteral("too large to open on this computer: %1 would take %2 MB of the %3 MB for pictures")
                                .arg(size)
                                .arg(plan.cost >> 20)
                                .arg(budget.capacity() >> 20));
            case ImageMemoryBudget::Outcome::busy:
                return fail(ImageRefusal::Kind::busy,
                            QStringLiteral("other pictures held the memory for pictures: %1 waits for %2 MB")
                                .arg(size)
                                .arg(plan.cost >> 20));
            case ImageMemoryBudget::Outcome::reserved:
                break;
            }
            reservation = ImageReservation(budget, plan.cost);

            const QSize wanted = plan.wanted;
            // The size before the turn: the turn comes last.
            const QSize wantedAsStored = opened.quarterTurned() ? wanted.transposed() : wanted;
            if (plan.way == DecodePlan::Way::tiffBands || plan.way == DecodePlan::Way::webpScaled) {
                QString why;
                std::optional<QImage> read = plan.way == DecodePlan::Way::tiffBands
                                                 ? readTiffBands(bytes, wantedAsStored, &why)
                                                 : readWebpScaled(bytes, wantedAsStored, &why);
                if (!read)
                    return fail(ImageRefusal::Kind::damaged,
                                QStringLiteral("damaged %1: %2").arg(QLatin1String(opened.format), why));
                image = std::move(*read);
            } else {
                if (plan.way == DecodePlan::Way::scaledByQt)
                    reader.setScaledSize(wantedAsStored);
                if (!reader.read(&image))
                    return fail(ImageRefusal::Kind::damaged,
                                QStringLiteral("could not decode the picture: ") + reader.errorString());
                const QSize readAs = opened.turnedByQt ? wanted : wantedAsStored;
                const QImage::Format f = image.format();
                const bool wide = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                                  || f == QImage::Format_ARGB32_Premultiplied;
                if (image.size() == readAs || wide) {
                    // In place for a 32-bit answer. Before scaling: Qt scales a
                    // palette picture as opaque when it does not know the
                    // palette's alpha.
                    image.convertTo(QImage::Format_ARGB32_Premultiplied);
                    if (image.size() != readAs)
                        image = image.scaled(readAs, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                } else {
                    image = boxScaled(image, readAs);
                }
            }
            if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
                // Draw and save as sRGB, as screens and viewers assume.
                image.convertToColorSpace(QColorSpace::SRgb);
            }
            if (!(opened.turnedByQt && plan.turnedByQt()))
                image = turned(std::move(image), opened.turn);
        } // the reader, and anything its decoder kept, are gone
        if (image.isNull())
            return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
        image = holdingReservation(std::move(image), std::move(reservation));
        if (image.isNull())
            return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
        return image;
    } catch (const std::bad_alloc &) {
        return fail(ImageRefusal::Kind::busy, QStringLiteral("not enough memory for the picture"));
    }
}

QSize readImageSize(const QByteArray &bytes)
{
    OpenedReader opened;
    if (!opened.open(bytes, nullptr))
        return {};
    return opened.upright;
}

ImageRefusal imageRefusalFromHeader(const QByteArray &bytes, ImageTarget target)
{
    OpenedReader opened;
    if (!opened.open(bytes, nullptr))
        return opened.refusal;
    const DecodePlan plan = planDecode(opened, bytes, target);
    const bool overPreview = target.preview && plan.decodedWhole > kPreviewMemoryBytes;
    if (overPreview || plan.cost > ImageMemoryBudget::process().capacity())
        return {ImageRefusal::Kind::tooLarge, opened.stored};
    return {};
}

qint64 imageDecodeCost(const QByteArray &bytes, ImageTarget target)
{
    OpenedReader opened;
    if (!opened.open(bytes, nullptr))
        return 0;
    return planDecode(opened, bytes, target).cost;
}

} // namespace zuvo
