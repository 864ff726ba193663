#include "imagefixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace zuvo::test {

QByteArray encodedImage(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("test picture not written: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray exifBlockWithOrientation(int orientation)
{
    // A big-endian TIFF header, one IFD with one SHORT entry, no next IFD.
    QByteArray exif("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    exif[19] = char(orientation);
    return exif;
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray exif = QByteArray("Exif\0\0", 6) + exifBlockWithOrientation(orientation);
    QByteArray segment("\xFF\xE1\0\0", 4);
    qToBigEndian<quint16>(quint16(exif.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray webpWithExif(const QByteArray &webp, const QByteArray &exif)
{
    if (webp.size() < 30 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP")
        throw std::runtime_error("not a simple WebP");
    const QImage image = QImage::fromData(webp, "webp");
    QByteArray vp8x("VP8X\x0a\0\0\0\x08\0\0\0", 12); // flags: EXIF
    for (const int side : {image.width() - 1, image.height() - 1}) { // 24 bits each
        for (int shift : {0, 8, 16})
            vp8x += char((side >> shift) & 0xFF);
    }
    QByteArray exifChunk("EXIF\0\0\0\0", 8);
    qToLittleEndian<quint32>(quint32(exif.size()), exifChunk.data() + 4);
    exifChunk += exif;
    if (exif.size() % 2)
        exifChunk += '\0';
    QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + vp8x + webp.mid(12) + exifChunk;
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

namespace {

QByteArray pngChunk(const QByteArray &typeAndData)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(typeAndData.size() - 4), chunk.data());
    chunk += typeAndData;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                               uInt(typeAndData.size()))),
                 crc.data());
    return chunk + crc;
}

} // namespace

QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 17);
    qToBigEndian(width, ihdr.data() + 4);
    qToBigEndian(height, ihdr.data() + 8);
    // An empty zlib stream as the only image data: the header reads, the rows do not.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr)
           + pngChunk(QByteArray("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + pngChunk("IEND");
}

QImage halvesImage(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    return image;
}

bool nearColour(QRgb pixel, QColor colour, int tolerance)
{
    pixel = qUnpremultiply(pixel);
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
           && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance
           && std::abs(qAlpha(pixel) - colour.alpha()) <= tolerance;
}

} // namespace zuvo::test
