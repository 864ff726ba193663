#include "imagecodec.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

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

bool tooLarge(QSize size)
{
    return size.width() > kMaxImageSide || size.height() > kMaxImageSide
           || qint64(size.width()) * size.height() > kMaxImagePixels;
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

// Qt also decodes a BMP cut short as a success. Uncompressed rows have a
// known size, so the file must hold all of them.
bool bmpHoldsItsRows(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 26)
        return false;
    const qint64 offset = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // the old OS/2 header
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(data + 24);
    } else {
        if (bytes.size() < 34)
            return false;
        width = qFromLittleEndian<qint32>(data + 18);
        height = std::abs(qint64(qFromLittleEndian<qint32>(data + 22))); // negative: top row first
        bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
        compression = qFromLittleEndian<quint32>(data + 30);
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed)
        return true; // run-length rows have no fixed size; Qt checks those itself
    const qint64 rowBytes = (bitsPerPixel * width + 31) / 32 * 4;
    return bytes.size() >= offset + rowBytes * height;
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
    QSize stored;  // as in the file (invalid when the format cannot tell)
    QSize upright; // after the EXIF turn
    bool turned = false;

    explicit OpenedReader(const QByteArray &bytes)
    {
        useImageAllocationLimit();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
    }

    // Reads the header. False (and the reason) for no picture Qt reads.
    bool readHeader(QString *whyNot)
    {
        if (!reader.canRead()) {
            if (whyNot)
                *whyNot = QStringLiteral("not a picture this app reads: ") + reader.errorString();
            return false;
        }
        stored = reader.size();
        turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        upright = turned ? stored.transposed() : stored;
        return true;
    }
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
        OpenedReader opened(bytes);
        if (!opened.readHeader(whyNot))
            return std::nullopt;
        QImageReader &reader = opened.reader;
        if (opened.stored.isValid() && tooLarge(opened.stored))
            return fail(QStringLiteral("picture too large: %1 x %2 pixels")
                            .arg(opened.stored.width())
                            .arg(opened.stored.height()));
        const QByteArray format = reader.format();
        if (format == "jpeg" && !jpegEndsItsImage(bytes))
            return fail(QStringLiteral("damaged JPEG: it ends before its image does"));
        if (format == "bmp" && !bmpHoldsItsRows(bytes))
            return fail(QStringLiteral("damaged BMP: it ends before its last row"));

        const QSize wanted = targetSize(opened.upright, target);
        // JPEG scales while it decodes (then averages to the exact size), so a
        // large photo is never held at full size. The size applies before the
        // EXIF turn.
        if (format == "jpeg" && wanted.isValid() && wanted != opened.upright)
            reader.setScaledSize(opened.turned ? wanted.transposed() : wanted);

        QImage image;
        if (!reader.read(&image))
            return fail(QStringLiteral("could not decode the picture: ") + reader.errorString());
        if (wanted.isValid() && image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
            // Draw and save as sRGB, as screens and viewers assume.
            image.convertToColorSpace(QColorSpace::SRgb);
        }
        if (!image.textKeys().isEmpty() || image.colorSpace().isValid())
            image = withoutMetadata(image);
        if (image.isNull())
            return fail(QStringLiteral("not enough memory for the picture"));
        return image;
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("not enough memory for the picture"));
    }
}

QSize readImageSize(const QByteArray &bytes)
{
    OpenedReader opened(bytes);
    if (!opened.readHeader(nullptr) || !opened.stored.isValid() || tooLarge(opened.stored))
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
