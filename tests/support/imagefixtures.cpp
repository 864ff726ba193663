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

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one IFD with one SHORT entry.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[25] = char(orientation);
    QByteArray segment("\xFF\xE1\0\0", 4);
    qToBigEndian<quint16>(quint16(exif.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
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
