/*
 * Shared pieces of the picture readers: choosing a reader from the file's first bytes, helpers
 * that fill a PictureFailure and answer false, mapping EXIF orientation to Qt's turns, a
 * row-at-a-time box scaler, and QtPictureDecoder, which wraps QImageReader for a given format. A
 * QtPictureDecoder is opened first, then weighed with wholePlan, then read.
 */
#include "picturereader.h"

#include "boxaverager.h"
#include "bmppicturereader.h"
#include "gifpicturereader.h"
#include "jpegpicturereader.h"
#include "pngpicturereader.h"
#include "tiffpicturereader.h"
#include "webppicturereader.h"

#include <QColorSpace>

#include <algorithm>
#include <climits>

namespace zuvo {

std::unique_ptr<PictureReader> pictureReaderFor(const QByteArray &bytes)
{
    // Each format by its well-known signature: the JPEG start-of-image marker, the PNG and GIF
    // signatures, "BM", RIFF/WEBP, and TIFF in both byte orders, classic and BigTIFF.
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return std::make_unique<JpegPictureReader>();
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return std::make_unique<PngPictureReader>();
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return std::make_unique<GifPictureReader>();
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return std::make_unique<BmpPictureReader>();
    // The size check comes first so that sliced(8, 4) stays inside the bytes.
    if (bytes.size() >= 16 && bytes.startsWith("RIFF") && QByteArrayView(bytes).sliced(8, 4) == "WEBP")
        return std::make_unique<WebpPictureReader>();
    if (bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4))
        || bytes.startsWith(QByteArrayView("II+\0", 4)) || bytes.startsWith(QByteArrayView("MM\0+", 4)))
        return std::make_unique<TiffPictureReader>();
    return nullptr;
}

bool exceedsOuterBound(qint64 width, qint64 height)
{
    // The product is reached only after both sides are within kMaxImageSide, so it is taken on
    // bounded values.
    return width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels;
}

bool failWith(PictureFailure *failure, ImageRefusal::Kind kind, const QString &reason, QSize size)
{
    if (failure)
        *failure = {kind, reason, size};
    return false;
}

bool failTooLarge(PictureFailure *failure, qint64 width, qint64 height)
{
    // Clamped to the int range so a header's huge size still shows in the message.
    const QSize size(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
    return failWith(failure, ImageRefusal::Kind::tooLarge,
                    QStringLiteral("too large to open on this computer: %1 x %2 pixels").arg(size.width()).arg(size.height()),
                    size);
}

// EXIF orientations 2 to 8; 1 and any other value mean no turn.
QImageIOHandler::Transformations transformationOf(int orientation)
{
    switch (orientation) {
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

// Rounded up to whole bytes: 3 pixels at 1 bit take 1 byte, 10 at 4 bits take 5.
qint64 bytesFor(qint64 pixels, int bits) { return (pixels * bits + 7) / 8; }

QImage boxScaled(const QImage &source, QSize to)
{
    BoxAverager averager(source.size(), to);
    // A null image here is treated as an allocation failure by read().
    if (!averager.isValid())
        return {};
    const QList<QRgb> palette = source.colorTable();
    const bool mono = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB;
    quint32 ink[2] = {0, 0};
    // 1-bit rows go to the averager as bits with two premultiplied inks, palette entries 0 and 1,
    // defaulting to black and white.
    if (mono) {
        for (int i = 0; i < 2; ++i)
            ink[i] = qPremultiply(palette.value(i, i ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    }
    for (int y = 0; y < source.height(); ++y) {
        if (mono) {
            averager.addMonoRow(source.constScanLine(y), source.format() == QImage::Format_Mono, ink);
            continue;
        }
        // Wraps one scan line without copying and converts only that row, so the whole picture is
        // never widened.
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

bool QtPictureDecoder::open(const QByteArray &bytes, const QByteArray &format, PictureFailure *failure)
{
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    return open(&m_buffer, format, failure);
}

bool QtPictureDecoder::open(QIODevice *device, const QByteArray &format, PictureFailure *failure)
{
    useImageAllocationLimit();
    m_reader.setDevice(device);
    m_reader.setFormat(format);
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setDecideFormatFromContent(false);
    m_reader.setAutoTransform(false); // the gate turns
    if (!m_reader.canRead())
        return failWith(failure, ImageRefusal::Kind::damaged,
                        QStringLiteral("damaged %1: %2").arg(QLatin1String(format), m_reader.errorString()));
    return true;
}

PicturePlan QtPictureDecoder::wholePlan(QSize stored, int decodedBits, qint64 extra, QSize to)
{
    const qint64 decoded = bytesFor(qint64(stored.width()) * stored.height(), decodedBits) + extra;
    const qint64 out = qint64(to.width()) * to.height() * 4;
    // A 32-bit answer at its size is made premultiplied in place.
    const bool inPlace = decodedBits == 32 && to == stored;
    // Example: 100x100 stored at 8 bits with no extra, read at 50x50, gives decoded 10000, out
    // 10000, cost 20000 and decodedWhole 10000.
    return {inPlace ? decoded : decoded + out, decoded};
}

std::optional<QImage> QtPictureDecoder::read(QSize to, bool scaled, PictureFailure *failure)
{
    QImage image;
    if (scaled)
        m_reader.setScaledSize(to);
    if (!m_reader.read(&image)) {
        failWith(failure, ImageRefusal::Kind::damaged,
                 QStringLiteral("could not decode the picture: ") + m_reader.errorString());
        return std::nullopt;
    }
    const QImage::Format f = image.format();
    const bool wide =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    // A 32-bit answer, or one already at size, is converted and then smooth-scaled if needed; a
    // narrower one goes through boxScaled a row at a time.
    if (image.size() == to || wide) {
        // In place for a 32-bit answer. Before scaling: Qt scales a palette
        // picture as opaque when it does not know the palette's alpha.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        if (image.size() != to)
            image = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image = boxScaled(image, to);
    }
    // A null image at this point means an allocation failed, reported as std::bad_alloc.
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

} // namespace zuvo
