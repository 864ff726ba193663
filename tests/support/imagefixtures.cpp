#include "imagefixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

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

QByteArray animatedWebp(QSize canvas, const QByteArray &still, QPoint offset)
{
    if (still.size() < 20 || !still.startsWith("RIFF") || still.mid(8, 4) != "WEBP")
        throw std::runtime_error("not a simple WebP");
    const QSize frame = QImage::fromData(still, "webp").size();
    const auto sides = [](QByteArray &out, std::initializer_list<int> values) { // 24 bits each
        for (const int value : values) {
            for (int shift : {0, 8, 16})
                out += char((value >> shift) & 0xFF);
        }
    };
    QByteArray vp8x("VP8X\x0a\0\0\0\x12\0\0\0", 12); // flags: animation, alpha
    sides(vp8x, {canvas.width() - 1, canvas.height() - 1});
    const QByteArray anim("ANIM\x06\0\0\0\0\0\0\0\0\0", 14); // transparent, loops for ever
    QByteArray anmf("ANMF\0\0\0\0", 8);
    sides(anmf, {offset.x() / 2, offset.y() / 2, frame.width() - 1, frame.height() - 1, 100});
    anmf += char(0x02); // not blended
    anmf += still.mid(12); // the image's own chunk
    qToLittleEndian<quint32>(quint32(anmf.size() - 8), anmf.data() + 4);
    QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + vp8x + anim + anmf;
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

QByteArray gifPicture(QSize screen, const QList<QRect> &frames, qint64 codedPixels)
{
    const auto le16 = [](QByteArray &out, int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    QByteArray gif("GIF89a");
    le16(gif, screen.width());
    le16(gif, screen.height());
    gif += QByteArray("\x80\0\0\0\0\0\xff\xff\xff", 9); // a table of two colours
    for (const QRect &rect : frames) {
        gif += char(0x2C);
        for (const int value : {rect.x(), rect.y(), rect.width(), rect.height()})
            le16(gif, value);
        gif += char(0);
        // Codes of 3 bits, first bit lowest: a clear code (4) before every
        // pixel keeps them that wide, then the end code (5).
        const qint64 area = qint64(rect.width()) * rect.height();
        const qint64 pixels = codedPixels < 0 ? area : std::min(codedPixels, area);
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        const auto put = [&](quint32 code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (qint64 i = 0; i < pixels; ++i) {
            put(4);
            put(0);
        }
        put(5);
        if (count > 0)
            data += char(bits & 0xFF);
        gif += char(2); // the smallest code size
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += char(0);
    }
    gif += char(0x3B);
    return gif;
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

QByteArray flatPng(QSize size, QColor colour)
{
    QByteArray ihdr("IHDR\0\0\0\0\0\0\0\0\x08\x02\0\0\0", 17); // 8-bit RGB
    qToBigEndian(quint32(size.width()), ihdr.data() + 4);
    qToBigEndian(quint32(size.height()), ihdr.data() + 8);
    // The first row by difference to its left (one colour, then zeros), every
    // other row by difference to the one above (all zeros).
    QByteArray first(1 + qsizetype(size.width()) * 3, '\0');
    first[0] = 1;
    first[1] = char(colour.red());
    first[2] = char(colour.green());
    first[3] = char(colour.blue());
    QByteArray other(first.size(), '\0');
    other[0] = 2;
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("deflate");
    QByteArray idat("IDAT");
    QByteArray out(1 << 16, Qt::Uninitialized);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray &row = y == 0 ? first : other;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == size.height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            idat.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr) + pngChunk(idat) + pngChunk("IEND");
}

QByteArray greyJpeg(QSize size, bool progressive, qint64 scanBytes)
{
    const auto segment = [](char marker, const QByteArray &body) {
        QByteArray out("\xFF");
        out += marker;
        out += char((body.size() + 2) >> 8);
        out += char((body.size() + 2) & 0xFF);
        return out + body;
    };
    // One code, one bit long ("0"), for symbol 0: a DC difference of 0, or
    // the end of a block.
    const auto table = [&](char classAndId) {
        QByteArray body(1, classAndId);
        body += QByteArray("\x01", 1) + QByteArray(15, '\0'); // codes of each length
        body += char(0);
        return segment(char(0xC4), body);
    };
    const auto scan = [&](char first, char last, qint64 bits) {
        QByteArray out = segment(char(0xDA), QByteArray("\x01\x01\x00", 3) + first + last + char(0));
        return out + QByteArray(scanBytes >= 0 ? scanBytes : (bits + 7) / 8, '\0'); // codes of "0"
    };
    QByteArray frame(1, char(8));
    for (const int side : {size.height(), size.width()}) {
        frame += char(side >> 8);
        frame += char(side & 0xFF);
    }
    frame += QByteArray("\x01\x01\x11\x00", 4); // one component, 1 x 1 sampling, table 0
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(char(0xDB), QByteArray(1, '\0') + QByteArray(64, '\x01'));
    jpeg += segment(progressive ? char(0xC2) : char(0xC0), frame);
    jpeg += table(0x00) + table(0x10);
    if (progressive)
        jpeg += scan(0, 0, blocks) + scan(1, 63, blocks);
    else
        jpeg += scan(0, 63, 2 * blocks);
    return jpeg + QByteArray("\xFF\xD9", 2);
}

QByteArray runLengthBmp(QSize size, int bitsPerPixel, bool coded)
{
    QByteArray stream;
    if (coded) {
        const char white = bitsPerPixel == 4 ? char(0x11) : char(1); // RLE4 alternates two nibbles
        for (int y = 0; y < size.height(); ++y) {
            for (int left = size.width(); left > 0; left -= 255) {
                stream += char(std::min(left, 255));
                stream += white;
            }
            stream += QByteArray(2, '\0'); // end of line
        }
    }
    stream += QByteArray("\0\x01", 2); // end of bitmap
    const quint32 offset = 14 + 40 + 2 * 4;
    QByteArray bmp(offset, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(offset + quint32(stream.size()), bmp.data() + 2);
    qToLittleEndian<quint32>(offset, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(size.width(), bmp.data() + 18);
    qToLittleEndian<qint32>(size.height(), bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(quint16(bitsPerPixel), bmp.data() + 28);
    qToLittleEndian<quint32>(bitsPerPixel == 4 ? 2 : 1, bmp.data() + 30);
    qToLittleEndian<quint32>(quint32(stream.size()), bmp.data() + 34);
    qToLittleEndian<quint32>(2, bmp.data() + 46); // colours used
    qToLittleEndian<quint32>(0xFFFFFF, bmp.data() + 58); // black, then white
    return bmp + stream;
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

namespace {

// Row `y` of `source` (32-bit) stretched to `size`.
void stretchedRow(const QImage &source, QSize size, int y, std::vector<QRgb> &row)
{
    const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(int(qint64(y) * source.height() / size.height())));
    row.resize(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        row[size_t(x)] = line[qint64(x) * source.width() / size.width()];
}

tmsize_t tiffRead(thandle_t, void *, tmsize_t) { return 0; }
tmsize_t tiffWrite(thandle_t handle, void *data, tmsize_t count)
{
    auto *file = static_cast<std::pair<QByteArray, qsizetype> *>(handle);
    const qsizetype end = file->second + qsizetype(count);
    if (file->first.size() < end)
        file->first.resize(end);
    std::memcpy(file->first.data() + file->second, data, size_t(count));
    file->second = end;
    return count;
}
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<std::pair<QByteArray, qsizetype> *>(handle);
    const qsizetype base = whence == SEEK_CUR ? file->second : whence == SEEK_END ? file->first.size() : 0;
    file->second = base + qsizetype(offset);
    return toff_t(file->second);
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return toff_t(static_cast<std::pair<QByteArray, qsizetype> *>(handle)->first.size()); }
int tiffMap(thandle_t, void **, toff_t *) { return 0; }
void tiffUnmap(thandle_t, void *, toff_t) {}

} // namespace

QByteArray tiffPicture(const QImage &image, QSize size, const TiffLayout &layout)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    std::pair<QByteArray, qsizetype> file;
    TIFF *tif = TIFFClientOpen("fixture", "w", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
    if (!tif)
        throw std::runtime_error("libtiff could not open its output");
    const bool bilevel = layout.bitsPerSample == 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(layout.samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 bilevel ? PHOTOMETRIC_MINISWHITE : layout.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(layout.compression));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(layout.orientation));
    const tmsize_t rowBytes = (tmsize_t(size.width()) * layout.samples * layout.bitsPerSample + 7) / 8;
    const int bandRows = layout.tile.isEmpty()
                             ? (layout.rowsPerStrip > 0 ? layout.rowsPerStrip : int(TIFFDefaultStripSize(tif, 0)))
                             : layout.tile.height();
    if (layout.tile.isEmpty()) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(bandRows));
    } else {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(layout.tile.width()));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(layout.tile.height()));
    }
    // A band of rows as stored, then written as strips or cut into tiles.
    std::vector<QRgb> row;
    std::vector<uchar> band;
    for (int top = 0; top < size.height(); top += bandRows) {
        const int rows = std::min(bandRows, size.height() - top);
        band.assign(size_t(rowBytes) * size_t(bandRows), 0);
        for (int r = 0; r < rows; ++r) {
            stretchedRow(picture, size, top + r, row);
            uchar *out = band.data() + size_t(r) * size_t(rowBytes);
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = row[size_t(x)];
                if (bilevel) {
                    if (qGray(p) < 128)
                        out[x / 8] |= uchar(0x80 >> (x % 8));
                } else if (layout.samples == 1) {
                    out[x] = uchar(qGray(p));
                } else {
                    out[x * 3] = uchar(qRed(p));
                    out[x * 3 + 1] = uchar(qGreen(p));
                    out[x * 3 + 2] = uchar(qBlue(p));
                }
            }
        }
        if (layout.tile.isEmpty()) {
            TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, uint32_t(top), 0), band.data(), rowBytes * rows);
            continue;
        }
        const tmsize_t tileRowBytes = (tmsize_t(layout.tile.width()) * layout.samples * layout.bitsPerSample + 7) / 8;
        std::vector<uchar> tile(size_t(TIFFTileSize(tif)));
        for (int left = 0; left < size.width(); left += layout.tile.width()) {
            std::fill(tile.begin(), tile.end(), 0);
            const tmsize_t from = (tmsize_t(left) * layout.samples * layout.bitsPerSample) / 8;
            const tmsize_t bytes = std::min(tileRowBytes, rowBytes - from);
            for (int r = 0; r < rows; ++r)
                std::memcpy(tile.data() + size_t(r) * size_t(tileRowBytes), band.data() + size_t(r) * size_t(rowBytes) + from,
                            size_t(bytes));
            TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
        }
    }
    TIFFClose(tif);
    return file.first;
}

QByteArray webpPicture(const QImage &image, QSize size, bool lossless)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    WebPConfig config;
    WebPPicture pic;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&pic))
        throw std::runtime_error("libwebp does not match its header");
    config.lossless = lossless ? 1 : 0;
    config.quality = lossless ? 0 : 50;
    config.method = 0;
    pic.use_argb = lossless ? 1 : 0;
    pic.width = size.width();
    pic.height = size.height();
    if (!WebPPictureAlloc(&pic))
        throw std::bad_alloc();
    std::vector<QRgb> row;
    for (int y = 0; y < size.height(); ++y) {
        stretchedRow(picture, size, y, row);
        if (lossless) {
            std::memcpy(pic.argb + size_t(y) * size_t(pic.argb_stride), row.data(), row.size() * 4);
            continue;
        }
        // BT.601 as libwebp's own import, chroma from the top-left pixel of each 2 x 2.
        for (int x = 0; x < size.width(); ++x) {
            const int r = qRed(row[size_t(x)]);
            const int g = qGreen(row[size_t(x)]);
            const int b = qBlue(row[size_t(x)]);
            pic.y[size_t(y) * size_t(pic.y_stride) + size_t(x)] = uchar((16839 * r + 33059 * g + 6420 * b + (16 << 16) + 32768) >> 16);
            if (y % 2 == 0 && x % 2 == 0) {
                const size_t at = size_t(y / 2) * size_t(pic.uv_stride) + size_t(x / 2);
                pic.u[at] = uchar(std::clamp((-9719 * r - 19081 * g + 28800 * b + (128 << 16) + 32768) >> 16, 0, 255));
                pic.v[at] = uchar(std::clamp((28800 * r - 24116 * g - 4684 * b + (128 << 16) + 32768) >> 16, 0, 255));
            }
        }
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &pic);
    WebPPictureFree(&pic);
    const QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size)) : QByteArray();
    WebPMemoryWriterClear(&writer);
    if (!ok)
        throw std::runtime_error("libwebp could not encode the fixture");
    return bytes;
}

} // namespace zuvo::test
