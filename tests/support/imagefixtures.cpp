/*
 * Builds in-memory pictures for the image tests, either through Qt, libjpeg, giflib, libtiff and
 * libwebp or by assembling JPEG, GIF, PNG, BMP, TIFF and WebP streams byte by byte, so a header
 * can state what the tests need. The hand-made writers share one pattern: a small bit packer
 * appends to a QByteArray (lowest bit first for GIF and VP8L, highest first for TIFF LZW, JPEG and
 * fax), and container lengths and offsets are patched in once the body is known. Large pictures
 * are made row by row through RowMaker callbacks and deflatedPieces, so no raw picture of hundreds
 * of megabytes sits in memory before it is compressed. Most failures throw; libjpeg's error exit
 * prints and aborts the process instead.
 */
#include "imagefixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <gif_lib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zuvo::test {

// Writes through QImageWriter into a buffer over `bytes`, passing `quality` on untouched, so the
// format plugin's own range and meaning apply. A failed write throws with the writer's error text
// rather than returning empty bytes.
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

// The size 26 is passed explicitly because the literal is full of zero bytes, which a constructor
// reading up to the first zero would stop at.
QByteArray exifBlockWithOrientation(int orientation)
{
    // A big-endian TIFF header, one IFD with one SHORT entry, no next IFD.
    QByteArray exif("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    // The entry's value field begins at byte 18 and is big-endian, so byte 19 holds the SHORT's
    // low byte; a value above 255 keeps only its low 8 bits through the char cast.
    exif[19] = char(orientation);
    return exif;
}

// Assumes `jpeg` starts with the two-byte SOI marker and puts the APP1 segment straight after it,
// ahead of every other segment.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray exif = QByteArray("Exif\0\0", 6) + exifBlockWithOrientation(orientation);
    QByteArray segment("\xFF\xE1\0\0", 4);
    // The segment length counts its own two length bytes, the six-byte "Exif\0\0" identifier and
    // the 26-byte TIFF block: 2 + 6 + 26 = 34.
    qToBigEndian<quint16>(quint16(exif.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// Turns a simple WebP (RIFF, "WEBP", then a single image chunk) into an extended one: a VP8X
// chunk, the original image chunk taken from offset 12 onward, then an EXIF chunk. The canvas size
// is read by decoding the input with Qt.
QByteArray webpWithExif(const QByteArray &webp, const QByteArray &exif)
{
    if (webp.size() < 30 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP")
        throw std::runtime_error("not a simple WebP");
    const QImage image = QImage::fromData(webp, "webp");
    // The VP8X payload is 10 bytes: four bytes of flags and reserved bits, then the canvas width
    // and height, which the loop below appends.
    QByteArray vp8x("VP8X\x0a\0\0\0\x08\0\0\0", 12); // flags: EXIF
    // Sides are stored minus one, low byte first: a width of 640 becomes 639 = 0x27F, written 7F
    // 02 00.
    for (const int side : {image.width() - 1, image.height() - 1}) { // 24 bits each
        for (int shift : {0, 8, 16})
            vp8x += char((side >> shift) & 0xFF);
    }
    QByteArray exifChunk("EXIF\0\0\0\0", 8);
    qToLittleEndian<quint32>(quint32(exif.size()), exifChunk.data() + 4);
    exifChunk += exif;
    // RIFF chunks occupy an even number of bytes; the pad byte is not counted in the chunk's size
    // field.
    if (exif.size() % 2)
        exifChunk += '\0';
    QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + vp8x + webp.mid(12) + exifChunk;
    // The RIFF size counts everything after its own 8 bytes of tag and size, so it can only be
    // written once the whole file exists.
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// Wraps a simple WebP as the one frame of an animation: VP8X with the animation and alpha flags,
// an ANIM chunk, then an ANMF chunk holding the still's own image chunk. The frame size comes from
// decoding the still with Qt.
QByteArray animatedWebp(QSize canvas, const QByteArray &still, QPoint offset)
{
    if (still.size() < 20 || !still.startsWith("RIFF") || still.mid(8, 4) != "WEBP")
        throw std::runtime_error("not a simple WebP");
    const QSize frame = QImage::fromData(still, "webp").size();
    // Appends each value as a 24-bit little-endian field; nothing masks a value wider than that.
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
    // Fields in order: X/2, Y/2, width-1, height-1 and a duration of 100 ms. Offsets are stored in
    // units of two pixels, so an odd offset is rounded down: (5, 3) is stored as (2, 1) and places
    // the frame at (4, 2).
    sides(anmf, {offset.x() / 2, offset.y() / 2, frame.width() - 1, frame.height() - 1, 100});
    anmf += char(0x02); // not blended
    anmf += still.mid(12); // the image's own chunk
    // The ANMF size covers the frame header fields and the image chunk, so it is patched only
    // after the chunk is appended.
    qToLittleEndian<quint32>(quint32(anmf.size() - 8), anmf.data() + 4);
    QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + vp8x + anim + anmf;
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// Builds each frame by making a one-frame file per still and cutting it from "ANMF" on, then puts
// the first file's header (RIFF, VP8X, ANIM) in front. An empty list reaches stills.value(0), an
// empty array, which fails the size check and throws.
QByteArray animatedWebp(QSize canvas, const QList<QByteArray> &stills)
{
    QByteArray out;
    for (const QByteArray &still : stills) {
        const QByteArray one = animatedWebp(canvas, still);
        out += one.mid(one.indexOf("ANMF")); // its frame, after the shared header
    }
    const QByteArray first = animatedWebp(canvas, stills.value(0));
    out = first.left(first.indexOf("ANMF")) + out;
    // The RIFF size taken over with the header is the first file's, so it is written again for the
    // joined frames.
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// A VP8X with no flags announcing `size` (which need not match the still), then `chunks` empty
// chunks of the unknown type "zzzz", then the still's image chunk, so a reader has to walk every
// chunk to reach the image. A million chunks add 8,000,000 bytes.
QByteArray webpWithChunks(const QByteArray &still, QSize size, qint64 chunks)
{
    QByteArray vp8x("VP8X\x0a\0\0\0\0\0\0\0", 12);
    for (const int side : {size.width() - 1, size.height() - 1}) {
        for (const int shift : {0, 8, 16})
            vp8x += char((side >> shift) & 0xFF);
    }
    QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + vp8x;
    out += QByteArray("zzzz\0\0\0\0", 8).repeated(chunks);
    out += still.mid(12); // the image's own chunk
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// Encodes with giflib into `out`; the write callback has no captures, so it converts to giflib's
// function-pointer type, and finds the QByteArray through UserData. The file is a looping GIF89a
// of `frames` full-screen frames, each behind a graphics control extension.
QByteArray gifAnimation(QSize size, int frames, bool interlaced)
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, [](GifFileType *file, const GifByteType *data, int length) {
        static_cast<QByteArray *>(file->UserData)->append(reinterpret_cast<const char *>(data), length);
        return length;
    }, &error);
    if (!gif)
        throw std::runtime_error("giflib");
    // A 6 x 6 x 6 colour cube: a picture of many colours, as a real one.
    GifColorType colours[256]{};
    for (int i = 0; i < 216; ++i)
        colours[i] = {GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51), GifByteType(i % 6 * 51)};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    // Extensions need GIF89a, so the version is set before anything is written.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map) == GIF_OK;
    // The NETSCAPE2.0 sub-block: id 1, then a little-endian loop count of 0, which means loop for
    // ever.
    const unsigned char loop[] = {1, 0, 0};
    // Each call runs only while every earlier one succeeded; the loops below stop at the first
    // failure, and the map is freed and the file closed before anything throws.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
         && EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK
         && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> line(size_t(size.width()));
    // EGifPutLine takes rows in stored order, so for interlacing the four passes are listed first:
    // for 10 rows, 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> rows; // in the order they are written
    for (const auto &[start, step] : interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                                : std::vector<std::pair<int, int>>{{0, 1}}) {
        for (int y = start; y < size.height(); y += step)
            rows.push_back(y);
    }
    for (int f = 0; f < frames && ok; ++f) {
        // Packed flags 0, a delay of 4 hundredths of a second little-endian, and a transparent
        // index that the zero flags leave unused.
        const unsigned char control[] = {0, 4, 0, 0}; // 40 ms
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
             && EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), interlaced, nullptr) == GIF_OK;
        for (size_t r = 0; r < rows.size() && ok; ++r) {
            const int y = rows[r];
            // Bands that move a little each frame, with a grain.
            for (int x = 0; x < size.width(); ++x)
                line[size_t(x)] = GifPixelType(((x + 7 * f) / 24 + y / 32 + ((x * 31 + y * 17) >> 3 & 1)) % 216);
            ok = EGifPutLine(gif, line.data(), size.width()) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing writes the trailer; a failure there, or any earlier one, throws only after the
    // colour map has been freed.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        throw std::runtime_error("giflib");
    return out;
}

// Gives every rectangle the same `codedPixels`, leaving GifFrame's other fields at their defaults,
// and hands over to the GifFrame overload.
QByteArray gifPicture(QSize screen, const QList<QRect> &frames, qint64 codedPixels)
{
    QList<GifFrame> coded;
    for (const QRect &rect : frames)
        coded.append({rect, codedPixels});
    return gifPicture(screen, coded);
}

// Writes a GIF with a two-colour global table and one image descriptor per frame, with no local
// tables and no extensions. Rectangles are written as given and may lie outside the screen.
QByteArray gifPicture(QSize screen, const QList<GifFrame> &frames)
{
    const auto le16 = [](QByteArray &out, int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    QByteArray gif("GIF89a");
    le16(gif, screen.width());
    le16(gif, screen.height());
    // The packed byte 0x80 says a global table follows with a size field of 0, that is two
    // entries; then background index 0, aspect 0, black (00 00 00) and white (FF FF FF).
    gif += QByteArray("\x80\0\0\0\0\0\xff\xff\xff", 9); // a table of two colours
    for (const GifFrame &frame : frames) {
        const QRect &rect = frame.rect;
        gif += char(0x2C);
        for (const int value : {rect.x(), rect.y(), rect.width(), rect.height()})
            le16(gif, value);
        gif += char(0);
        // Codes of 3 bits, first bit lowest: a clear code (4) before every
        // pixel keeps them that wide, then the end code (5).
        const qint64 area = qint64(rect.width()) * rect.height();
        // A negative count codes the whole area; otherwise it is capped at the area, so a frame
        // can code fewer pixels than its rectangle claims and the decoder meets the end code
        // early.
        const qint64 pixels = frame.codedPixels < 0 ? area : std::min(frame.codedPixels, area);
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        // Packs lowest bit first: each 3-bit code goes above the bits still pending, and whole
        // bytes leave from the bottom.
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
        // Zero padding brings the frame's data up to dataBytes; data already longer is kept as it
        // is.
        if (data.size() < frame.dataBytes)
            data += QByteArray(frame.dataBytes - data.size(), '\0'); // after the end code: read, never decoded
        // A minimum code size of 2 makes the clear code 4 and the end code 5, with codes starting
        // 3 bits wide, matching the codes written above.
        gif += char(2); // the smallest code size
        gif += gifSubBlocks(data);
    }
    gif += char(0x3B);
    return gif;
}

// Splits into blocks of at most 255 bytes, each led by its length, and ends with a zero-length
// block: 600 bytes become blocks of 255, 255 and 90, then 0. Empty data gives the terminator
// alone.
QByteArray gifSubBlocks(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    return out + char(0);
}

QByteArray gifOneColour(QSize size)
{
    // Two colours: clear 4, end 5, strings from 6. One colour is coded by
    // runs that grow a pixel each (the decoder meets every code just before
    // it defines it); once the table holds 4096 codes it stays, and every
    // code after is its longest run, 12 bits for 4,091 pixels.
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Code width, widened to 12 at most as the table the decoder builds grows.
    int width = 3;
    const auto put = [&](quint32 code) {
        bits |= code << count;
        count += width;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    put(4);
    // The next code the decoder will define; the run it stands for is always next - 5 pixels long.
    int next = 6;
    qint64 left = qint64(size.width()) * size.height();
    qint64 run = 1;
    while (left > 0) {
        const qint64 length = std::min(left, run);
        // The first six pixels go out as codes 0 (one pixel), 6 (two) and 7 (three), all 3 bits
        // wide; code 6 arrives just before the decoder defines it, and it reads it as the last
        // string plus its first pixel.
        put(length == 1 ? 0 : quint32(length + 4));
        left -= length;
        if (next < 4096) {
            ++next;
            ++run;
            // After code 7 next becomes 9, above 2^3, so the width grows to 4 bits; the table
            // stops at 4096 codes, so from there run stays at 4091 pixels and width at 12.
            if (next > (1 << width) && width < 12)
                ++width;
        }
    }
    // A picture with no pixels codes only the clear and end codes.
    put(5);
    if (count > 0)
        data += char(bits & 0xFF);
    const auto le16 = [](QByteArray &out, int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    QByteArray gif("GIF89a");
    le16(gif, size.width());
    le16(gif, size.height());
    // Index 0, the colour every run repeats, is white.
    gif += QByteArray("\x80\0\0\xff\xff\xff\0\0\0", 9); // white, black
    gif += char(0x2C);
    for (const int value : {0, 0, size.width(), size.height()})
        le16(gif, value);
    gif += char(0);
    gif += char(2);
    return gif + gifSubBlocks(data) + char(0x3B);
}

namespace {

// Takes the type and the data together because the CRC covers both; the length field counts only
// the data, the size minus the 4 type bytes. pngChunk("IEND") gives length 0, the type and its
// CRC.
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

// States an 8-bit RGBA picture (colour type 6) of any width and height, written as given,
// including values PNG does not permit, such as 0.
QByteArray pngHeaderClaiming(quint32 width, quint32 height, bool interlaced)
{
    QByteArray ihdr("IHDR\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 17);
    qToBigEndian(width, ihdr.data() + 4);
    qToBigEndian(height, ihdr.data() + 8);
    ihdr[16] = char(interlaced ? 1 : 0);
    // An empty zlib stream as the only image data: the header reads, the rows do not.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr)
           + pngChunk(QByteArray("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + pngChunk("IEND");
}

namespace {

// Deflates what `feed` hands out piece by piece (an empty piece ends it),
// so that a picture of hundreds of megabytes never sits in memory whole.
QByteArray deflatedPieces(const std::function<QByteArray()> &feed, int level)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        throw std::runtime_error("deflate");
    QByteArray coded;
    // A 64 KB output window, emptied into `coded` after every deflate call.
    QByteArray out(1 << 16, Qt::Uninitialized);
    for (bool last = false; !last;) {
        const QByteArray piece = feed();
        // An empty piece finishes the stream, so a feeder that hands out an empty piece midway
        // ends the output there.
        last = piece.isEmpty();
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        // Deflate is called again whenever it filled the whole window, since more output may be
        // waiting; with Z_FINISH this keeps going until the end of the stream fits.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            coded.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return coded;
}

} // namespace

// The feeder returns `raw` once and then an empty piece: std::exchange gives back the old flag,
// false on the first call only. An empty `raw` yields a zlib stream of no data.
QByteArray deflated(const QByteArray &raw)
{
    bool given = false;
    return deflatedPieces([&] { return std::exchange(given, true) ? QByteArray() : raw; }, Z_DEFAULT_COMPRESSION);
}

// Writes one IHDR, optional tEXt and PLTE, a single IDAT deflated row by row through the feed
// below, then IEND. Each row is filter 0 and its bytes come from `row` or are zero.
QByteArray pngPicture(QSize size, const PngFormat &format, const RowMaker &row)
{
    QByteArray ihdr("IHDR\0\0\0\0\0\0\0\0\0\0\0\0\0", 17);
    qToBigEndian(quint32(size.width()), ihdr.data() + 4);
    qToBigEndian(quint32(size.height()), ihdr.data() + 8);
    ihdr[12] = char(format.bitDepth);
    ihdr[13] = char(format.colourType);
    ihdr[16] = char(format.interlaced ? 1 : 0);
    // Channels by colour type: 0 grey 1, 2 RGB 3, 3 palette 1, 4 grey with alpha 2, 6 RGBA 4;
    // types 1 and 5 give 0.
    const int channels = std::array{1, 0, 3, 1, 2, 0, 4}[format.colourType];
    // Bytes per row round up to whole bytes: width 10 at 16-bit RGB is 60 bytes, width 10 at 1-bit
    // grey is 2.
    const auto rowBytes = [&](int width) { return (qint64(width) * channels * format.bitDepth + 7) / 8; };
    // Adam7: each pass's origin and step; one pass when not interlaced.
    struct Pass { int x, y, dx, dy; };
    QList<Pass> passes{{0, 0, 1, 1}};
    if (format.interlaced)
        passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qsizetype pass = 0;
    int y = 0;
    const auto feed = [&]() -> QByteArray {
        while (pass < passes.size()) {
            const Pass &p = passes[pass];
            // Pixels a pass holds in a row, ceil((W - x) / dx): with width 10, the pass starting
            // at x = 4 with step 8 holds (10 - 4 + 7) / 8 = 1.
            const int width = size.width() > p.x ? (size.width() - p.x + p.dx - 1) / p.dx : 0;
            const int at = p.y + y * p.dy;
            // A pass with no columns, or whose next row lies beyond the height, moves on to the
            // next pass; an empty pass stores no rows at all.
            if (width == 0 || at >= size.height()) {
                ++pass;
                y = 0;
                continue;
            }
            ++y;
            // Filter 0; the maker's pixels, or zero bytes.
            QByteArray line = row && !format.interlaced ? row(at) : QByteArray(rowBytes(width), '\0');
            return char(0) + line;
        }
        return {};
    };
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr);
    // An empty text or palette leaves its chunk out; both come before IDAT.
    if (!format.text.isEmpty())
        out += pngChunk("tEXt" + format.text);
    if (!format.palette.isEmpty())
        out += pngChunk("PLTE" + format.palette);
    return out + pngChunk("IDAT" + deflatedPieces(feed, Z_DEFAULT_COMPRESSION)) + pngChunk("IEND");
}

// An 8-bit RGB picture of one colour whose filtered rows are nearly all zeros, so Z_BEST_SPEED
// still shrinks it hugely; a row 14142 pixels wide is 1 + 14142 x 3 = 42427 bytes before
// deflating.
QByteArray flatPng(QSize size, QColor colour)
{
    QByteArray ihdr("IHDR\0\0\0\0\0\0\0\0\x08\x02\0\0\0", 17); // 8-bit RGB
    qToBigEndian(quint32(size.width()), ihdr.data() + 4);
    qToBigEndian(quint32(size.height()), ihdr.data() + 8);
    // The first row by difference to its left (one colour, then zeros), every
    // other row by difference to the one above (all zeros).
    QByteArray first(1 + qsizetype(size.width()) * 3, '\0');
    // Filter 1 (Sub) stores each byte as its difference to the same channel one pixel left, so
    // only the first pixel carries the colour.
    first[0] = 1;
    first[1] = char(colour.red());
    first[2] = char(colour.green());
    first[3] = char(colour.blue());
    QByteArray other(first.size(), '\0');
    // Filter 2 (Up) stores each byte as its difference to the row above, which is identical, so
    // the row is all zeros.
    other[0] = 2;
    int y = 0;
    const QByteArray idat = deflatedPieces(
        [&] { return y < size.height() ? (y++ == 0 ? first : other) : QByteArray(); }, Z_BEST_SPEED);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr) + pngChunk("IDAT" + idat) + pngChunk("IEND");
}

// The seed comes from `y` alone, so a row is the same whichever order rows are asked for; each
// pixel steps the xorshift once for a 4-bit grain. Each channel has its own gradient slopes, so
// the channels differ.
QByteArray photoRow(int y, int width, int channels)
{
    // Broad gradients with a grain: JPEG and Deflate code it at a photo's rate.
    QByteArray row(qsizetype(width) * channels, Qt::Uninitialized);
    quint32 seed = quint32(y) * 2654435761u + 12345u;
    for (int x = 0; x < width; ++x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const int grain = int(seed & 15);
        for (int c = 0; c < channels; ++c)
            row[qsizetype(x) * channels + c] = char((x / (7 + c) + y / (5 + 2 * c) + grain) & 0xFF);
    }
    return row;
}

QByteArray photoJpeg(QSize size, bool arithmetic, int quality)
{
    // The other PhotoJpegCoding fields keep their declared defaults.
    return photoJpeg(size, PhotoJpegCoding{.arithmetic = arithmetic, .quality = quality});
}

// Codes a picture with libjpeg into memory: jpeg_mem_dest lets libjpeg allocate and grow the
// buffer, which is copied into a QByteArray and then released with std::free. `row` must return
// width x components bytes for each row.
QByteArray libjpegCoded(QSize size, int components, const std::function<void(jpeg_compress_struct &)> &configure,
                        const RowMaker &row)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // libjpeg's error exit may not return to the library, and no jump point is set up here, so a
    // failure prints and aborts.
    jerr.error_exit = [](j_common_ptr) {
        std::fputs("test JPEG not written\n", stderr);
        std::abort();
    };
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults bases its choices on the component count and colour space set above, and
    // `configure` runs after it so that its changes are not overwritten.
    jpeg_set_defaults(&cinfo);
    configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        QByteArray line = row(int(cinfo.next_scanline));
        JSAMPROW rows[] = {reinterpret_cast<JSAMPLE *>(line.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray jpeg(reinterpret_cast<const char *>(buffer), qsizetype(length));
    std::free(buffer);
    return jpeg;
}

// A script of one interleaved DC scan of every component, then per component AC scans of single
// coefficients ending in one scan of the rest up to 63, with no successive approximation (Ah and
// Al stay 0). Every component gets at least one AC scan, so a small `scans` yields more than
// asked: one grey component with scans 1 still makes 2.
QByteArray progressiveJpeg(QSize size, int components, int scans)
{
    std::vector<jpeg_scan_info> script;
    const auto add = [&script](int count, int first, int ss, int se) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = count;
        for (int i = 0; i < count; ++i)
            scan.component_index[i] = first + i;
        scan.Ss = ss;
        scan.Se = se;
        script.push_back(scan);
    };
    add(components, 0, 0, 0);
    int left = scans - 1;
    for (int c = 0; c < components; ++c) {
        // The scans left are shared out: 3 components and 10 scans leave 9; the first takes 7 (six
        // single coefficients 1 to 6, then 7 to 63), the other two take one each, 1 + 7 + 1 + 1 =
        // 10.
        const int mine = std::clamp(left - (components - 1 - c), 1, 63); // a scan left for each one after
        for (int k = 1; k < mine; ++k)
            add(1, c, k, k);
        add(1, c, mine, 63);
        left -= mine;
    }
    return libjpegCoded(
        size, components,
        [&script](jpeg_compress_struct &cinfo) {
            // `script` lives in this function until libjpegCoded returns, so the pointer stays
            // good for the whole compression.
            cinfo.scan_info = script.data();
            cinfo.num_scans = int(script.size());
        },
        [&](int y) { return photoRow(y, size.width(), components); });
}

QByteArray photoJpeg(QSize size, const PhotoJpegCoding &coding)
{
    const auto configure = [&coding](jpeg_compress_struct &cinfo) {
        // Forcing a baseline keeps the quantisation tables within 8 bits.
        jpeg_set_quality(&cinfo, coding.quality, TRUE);
        cinfo.arith_code = coding.arithmetic ? TRUE : FALSE;
        if (coding.fullChroma)
            cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
        if (!coding.lumaSampling.isEmpty()) {
            cinfo.comp_info[0].h_samp_factor = coding.lumaSampling.width();
            cinfo.comp_info[0].v_samp_factor = coding.lumaSampling.height();
        }
        // Called after the sampling is settled, since libjpeg's progression script is built from
        // the current component setup.
        if (coding.progressive)
            jpeg_simple_progression(&cinfo);
        cinfo.restart_interval = unsigned(coding.restartInterval);
    };
    // Shared by every row through the capture, so the noise depends on rows arriving in order, top
    // to bottom, which is how libjpegCoded asks for them.
    quint32 seed = 2463534242u;
    return libjpegCoded(size, 3, configure, [&](int y) {
        QByteArray row = photoRow(y, size.width(), 3);
        if (coding.noise) {
            for (char &byte : row) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                // Noise replaces every byte of the row with the top byte of the generator, wiping
                // out the gradient.
                byte = char(seed >> 24);
            }
        }
        return row;
    });
}

namespace {

// TIFF's LZW: codes written first bit highest, 9 to 12 bits wide, a code
// wider one code early, a clear before the table's last two codes.
QByteArray tiffLzw(const QByteArray &raw)
{
    // Packs highest bit first: new codes shift in at the bottom and bytes leave from the top of
    // the count pending bits; bits above those simply shift out of the 32-bit word.
    QByteArray out;
    quint32 bits = 0;
    int count = 0;
    int width = 9;
    const auto put = [&](int code) {
        bits = (bits << width) | quint32(code);
        count += width;
        while (count >= 8) {
            out += char((bits >> (count - 8)) & 0xFF);
            count -= 8;
        }
    };
    // A 4096 x 256 trie of child codes in which 0 means no child, which works because every
    // defined code is at least 258; reset clears all of it at each clear code.
    std::vector<std::array<quint16, 256>> table(4096);
    const auto reset = [&] {
        for (auto &entry : table)
            entry.fill(0);
    };
    reset();
    put(256);
    // Codes 256 and 257 are the clear and end-of-information codes, so strings start at 258.
    int next = 258;
    // -1 means no string is pending, which happens only before the first byte.
    int string = -1;
    for (const char c : raw) {
        const uchar byte = uchar(c);
        if (string < 0) {
            string = byte;
            continue;
        }
        if (const quint16 known = table[string][byte]) {
            string = known;
            continue;
        }
        put(string);
        table[string][byte] = quint16(next++);
        string = byte;
        // A clear goes out at 4094, before the table fills, and the decoder restarts at 9 bits
        // with it.
        if (next == 4094) {
            put(256);
            reset();
            next = 258;
            width = 9;
        } else if (next > (1 << width) - 1) {
            ++width;
        }
    }
    // The last string is written, then next is advanced as the decoder will advance it after
    // reading that code, so the end code gets the width the decoder expects. An empty input gives
    // only a clear and an end code, 9 bits each.
    if (string >= 0) {
        put(string);
        if (++next == 4094) {
            put(256);
            width = 9;
        } else if (next > (1 << width) - 1) {
            ++width;
        }
    }
    put(257);
    // The last partial byte is filled with zero bits below the code.
    if (count > 0)
        out += char((bits << (8 - count)) & 0xFF);
    return out;
}

} // namespace

// Runs of 2 to 128 equal bytes become (1 - run, byte): five zeros give FC 00. Single bytes become
// literals of length one (00, byte) and are never merged, so data without repeats doubles in size;
// empty input gives empty output.
QByteArray packBits(const QByteArray &raw)
{
    QByteArray out;
    for (qsizetype at = 0; at < raw.size();) {
        qsizetype run = 1;
        while (at + run < raw.size() && run < 128 && raw[at + run] == raw[at])
            ++run;
        if (run > 1) {
            out += char(1 - run);
            out += raw[at];
        } else {
            out += char(0);
            out += raw[at];
        }
        at += run;
    }
    return out;
}

// Only the height shapes the output: a row of 10 gives one FF byte for rows 0 to 7, two one-bits
// for the other two rows, then two 12-bit EOL codes, 26 bits in all, rounded up to 4 bytes, 5
// bytes altogether.
QByteArray faxGroup4White(QSize size)
{
    // Every row the same as the one above (all white at first): one "V0"
    // code, the bit 1, a row; then two end-of-line codes end the block.
    QByteArray out(size.height() / 8, char(0xFF));
    const int rest = size.height() % 8;
    quint32 bits = (1u << rest) - 1; // the rows left over
    int count = rest;
    for (int eol = 0; eol < 2; ++eol) {
        bits = (bits << 12) | 1u;
        count += 12;
    }
    while (count >= 8) {
        out += char((bits >> (count - 8)) & 0xFF);
        count -= 8;
    }
    if (count > 0)
        out += char((bits << (8 - count)) & 0xFF);
    return out;
}

// Cuts the rows into strips of rowsPerStrip, with the last one shorter (height 10 with 4 rows a
// strip gives 4, 4, 2), and codes each strip into its own block. rowsPerStrip must be above zero
// or the loop never advances; `row` must return rowBytes bytes.
TiffPage tiffStrips(QSize size, int samples, int bitsPerSample, TiffCompression compression, int rowsPerStrip,
                    const RowMaker &row)
{
    TiffPage page{size, samples, bitsPerSample, compression};
    page.rowsPerStrip = rowsPerStrip;
    const qsizetype rowBytes = (qsizetype(size.width()) * samples * bitsPerSample + 7) / 8;
    for (int top = 0; top < size.height(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, size.height() - top);
        QByteArray raw;
        raw.reserve(rowBytes * rows);
        for (int y = top; y < top + rows; ++y)
            raw += row ? row(y) : QByteArray(rowBytes, '\0');
        switch (compression) {
        case TiffCompression::none:
            page.blocks.append(raw);
            break;
        case TiffCompression::lzw:
            page.blocks.append(tiffLzw(raw));
            break;
        case TiffCompression::deflate:
            page.blocks.append(deflated(raw));
            break;
        case TiffCompression::packBits: // each row on its own, as the format wants
            page.blocks.append(QByteArray());
            for (int y = 0; y < rows; ++y)
                page.blocks.last() += packBits(raw.mid(y * rowBytes, rowBytes));
            break;
        // Group 4 and JPEG strips are not built here, and the message says where they come from.
        case TiffCompression::group4:
            throw std::invalid_argument("Group 4 strips: faxGroup4White");
        case TiffCompression::jpeg:
            throw std::invalid_argument("JPEG strips: a JPEG of the strip's size as its block");
        }
    }
    return page;
}

// Lays out every page's blocks and arrays followed by its directory, directories on even offsets.
// `previousLink` starts at 4, the header's first-directory offset, and then points at each
// directory's next-directory field, which the following page patches; the last stays 0, and with
// no pages the header offset stays 0.
QByteArray tiffFile(const QList<TiffPage> &pages)
{
    // Little-endian: the header, every page's blocks and arrays, then each
    // page's directory, the last pointing nowhere.
    QByteArray out("II\x2a\0\0\0\0\0", 8);
    const auto le32 = [](QByteArray &to, quint32 value) {
        QByteArray four(4, '\0');
        qToLittleEndian(value, four.data());
        to += four;
    };
    qsizetype previousLink = 4;
    for (const TiffPage &page : pages) {
        const bool tiled = !page.tile.isEmpty();
        // Strips are ceil(height / rowsPerStrip) and tiles are columns x rows of tiles: a 1000 x
        // 1000 page in 256 x 256 tiles has 4 x 4 = 16.
        const int pieces = tiled ? ((page.size.width() + page.tile.width() - 1) / page.tile.width())
                                       * ((page.size.height() + page.tile.height() - 1) / page.tile.height())
                                 : (page.size.height() + std::max(page.rowsPerStrip, 1) - 1)
                                       / std::max(page.rowsPerStrip, 1);
        QList<quint32> blockAt;
        for (const QByteArray &block : page.blocks) {
            blockAt.append(quint32(out.size()));
            out += block;
            // Blocks start on even offsets, the word alignment TIFF asks for.
            if (out.size() % 2)
                out += '\0';
        }
        QByteArray offsets;
        QByteArray counts;
        const int planes = page.planarSeparate ? page.samples : 1;
        // One offset and count per strip or tile per plane; rowsPerStrip 0 without tiles means one
        // strip for the whole page. blockOf maps entry i to a block, repeating cyclically, so
        // blockOf {0} points every strip at block 0; an empty blockOf uses block i, so there must
        // then be at least as many blocks as entries.
        for (int i = 0; i < (page.rowsPerStrip == 0 && !tiled ? 1 : pieces) * planes; ++i) {
            const int block = page.blockOf.isEmpty() ? i : page.blockOf[i % page.blockOf.size()];
            le32(offsets, blockAt[block]);
            le32(counts, quint32(page.blocks[block].size()));
        }
        const qsizetype entries = offsets.size() / 4;
        // An array of more than one value sits outside the directory.
        const auto placed = [&](const QByteArray &values) {
            const quint32 at = quint32(out.size());
            out += values;
            return at;
        };
        // A single value fits in the entry's 4-byte value field, so it is stored there instead of
        // being placed as an array.
        const quint32 offsetsAt = entries > 1 ? placed(offsets) : qFromLittleEndian<quint32>(offsets.constData());
        const quint32 countsAt = entries > 1 ? placed(counts) : qFromLittleEndian<quint32>(counts.constData());
        QByteArray bps;
        for (int s = 0; s < page.samples; ++s)
            bps += QByteArray(1, char(page.bitsPerSample)) + '\0';
        // With three or more samples the SHORT array does not fit in 4 bytes and is placed
        // outside; otherwise the value goes in the field itself.
        quint32 bpsAt = page.samples > 2 ? placed(bps) : quint32(page.bitsPerSample);
        // As BYTE values each sample takes one byte of the field, up to four: three samples of 16
        // bits give the bytes 10 10 10 00 (hex).
        if (page.bitsPerSampleAsBytes) {
            bpsAt = 0;
            for (int s = 0; s < std::min(page.samples, 4); ++s)
                bpsAt |= quint32(page.bitsPerSample) << (8 * s);
        }
        struct Entry { quint16 tag, type; quint32 count, value; };
        // Width, length, BitsPerSample, Compression (the enum's own value), Photometric,
        // SamplesPerPixel and PlanarConfig. Photometric defaults to RGB (2) for three samples and
        // to 0, WhiteIsZero, otherwise.
        QList<Entry> tags{
            {256, 4, 1, quint32(page.size.width())},
            {257, 4, 1, quint32(page.size.height())},
            {258, quint16(page.bitsPerSampleAsBytes ? 1 : 3), quint32(page.samples), bpsAt},
            {259, 3, 1, quint32(page.compression)},
            {262, 3, 1, page.photometric >= 0 ? quint32(page.photometric) : page.samples == 3 ? 2u : 0u},
            {277, 3, 1, quint32(page.samples)},
            {284, 3, 1, page.planarSeparate ? 2u : 1u},
        };
        if (tiled) {
            tags += {{322, 4, 1, quint32(page.tile.width())},
                     {323, 4, 1, quint32(page.tile.height())},
                     {324, 4, quint32(entries), offsetsAt},
                     {325, 4, quint32(entries), countsAt}};
        } else {
            tags += {{273, 4, quint32(entries), offsetsAt},
                     {278, 4, 1, quint32(page.rowsPerStrip == 0 ? page.size.height() : page.rowsPerStrip)},
                     {279, 4, quint32(entries), countsAt}};
        }
        // A replaced entry overwrites every own entry with its tag; a tag not in the list is
        // ignored.
        for (const TiffEntry &e : page.replaced) {
            for (Entry &own : tags) {
                if (own.tag == e.tag)
                    own = {e.tag, e.type, e.count, e.value};
            }
        }
        // Duplicates are appended after the built list, so the stable sort leaves each one after
        // the entry it repeats.
        for (const TiffEntry &e : page.duplicated)
            tags += {e.tag, e.type, e.count, e.value};
        // In tag order, a duplicate after the entry it repeats.
        std::stable_sort(tags.begin(), tags.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        if (out.size() % 2)
            out += '\0';
        // The directory's own offset goes into the previous link only now, after aligning, because
        // that is where the directory begins.
        qToLittleEndian(quint32(out.size()), out.data() + previousLink);
        out += char(tags.size() & 0xFF);
        out += char(tags.size() >> 8);
        for (const Entry &e : tags) {
            QByteArray entry(12, '\0');
            qToLittleEndian(e.tag, entry.data());
            qToLittleEndian(e.type, entry.data() + 2);
            qToLittleEndian(e.count, entry.data() + 4);
            // A single SHORT sits in the first two bytes of the value field, as TIFF stores values
            // shorter than four bytes.
            if (e.type == 3 && e.count == 1)
                qToLittleEndian(quint16(e.value), entry.data() + 8);
            else
                qToLittleEndian(e.value, entry.data() + 8);
            out += entry;
        }
        // Remembers where this directory's next-directory offset lies; it is written 0 until a
        // later page patches it.
        previousLink = out.size();
        le32(out, 0);
    }
    return out;
}

namespace {

// A VP8L bitstream, first bit lowest, from its header on.
class Vp8lBits {
public:
    // Signature byte 0x2f, then width-1 and height-1 in 14 bits each, so both sides must lie
    // between 1 and 16384; nothing masks a larger value, which would spill into the following
    // fields.
    Vp8lBits(QSize size, bool alpha)
    {
        put(0x2f, 8);
        put(quint32(size.width() - 1), 14);
        put(quint32(size.height() - 1), 14);
        put(alpha ? 1 : 0, 1);
        put(0, 3); // version
    }
    // Appends lowest bit first; `value` must fit in `width` bits, as nothing masks it.
    void put(quint32 value, int width)
    {
        bits |= quint64(value) << count;
        count += width;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    // A prefix code of one symbol, which costs no bit to read.
    void oneSymbolCode(int symbol)
    {
        put(1, 1); // simple code
        put(0, 1); // one symbol
        // The one-bit form holds only symbols 0 and 1; anything else takes the 8-bit form, which
        // allows up to 255.
        if (symbol < 2) {
            put(0, 1); // of one bit
            put(quint32(symbol), 1);
        } else {
            put(1, 1); // of 8 bits
            put(quint32(symbol), 8);
        }
    }
    // The RIFF file of this stream.
    QByteArray webp()
    {
        // Any partial byte is flushed and the bit state cleared, so a second call adds no stray
        // bits.
        if (count > 0)
            data += char(bits & 0xFF);
        count = 0;
        bits = 0;
        QByteArray chunk("VP8L\0\0\0\0", 8);
        qToLittleEndian<quint32>(quint32(data.size()), chunk.data() + 4);
        chunk += data;
        if (data.size() % 2)
            chunk += '\0';
        QByteArray out = "RIFF" + QByteArray(4, '\0') + "WEBP" + chunk;
        qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
        return out;
    }

private:
    QByteArray data;
    quint64 bits = 0;
    int count = 0;
};

} // namespace

// A VP8L picture whose entropy image gives every block of 2^prefixBits pixels its own group of
// prefix codes, each of one symbol. Groups are columns x rows of blocks: a 14142 square at
// prefixBits 6 has 221 x 221 = 48841 groups, while at prefixBits 2 it would need 3536 squared and
// throws.
QByteArray webpLosslessPrefixGroups(QSize size, int prefixBits)
{
    Vp8lBits out(size, false);
    const int columns = (size.width() + (1 << prefixBits) - 1) >> prefixBits;
    const int rows = (size.height() + (1 << prefixBits) - 1) >> prefixBits;
    const int groups = columns * rows;
    // The block size is stored in 3 bits as prefixBits - 2, hence 2 to 9, and a group index is red
    // and green, 16 bits.
    if (prefixBits < 2 || prefixBits > 9 || groups > 65536)
        throw std::invalid_argument("a group index has 16 bits");
    out.put(0, 1); // no transform
    out.put(0, 1); // no colour cache
    out.put(1, 1); // an entropy image
    out.put(quint32(prefixBits - 2), 3);
    // The entropy image: group i in the red (high byte) and green (low byte)
    // of its pixel i, each by a code of 256 symbols 8 bits long.
    out.put(0, 1); // no colour cache
    for (int code = 0; code < 2; ++code) { // green, red
        out.put(0, 1);                      // a normal code: its lengths by a code of their own
        out.put(12 - 4, 4);                 // 12 code-length codes, up to the one for length 8
        for (int i = 0; i < 12; ++i)
            out.put(i == 11 ? 1 : 0, 3); // length 8 alone (one symbol: no bit to read)
        out.put(1, 1);                   // lengths for the first symbols only
        out.put(3, 3);                   // 8 bits say how many
        out.put(256 - 2, 8);             // 256: literals, not the 24 copy lengths
    }
    out.oneSymbolCode(0); // blue
    out.oneSymbolCode(0); // alpha
    out.oneSymbolCode(0); // distance
    // Every one of the 256 symbols has an 8-bit code, so canonical order gives symbol s the code
    // s; the reader takes code bits highest first while the stream is packed lowest first, so each
    // byte is written reversed: group 1's green 00000001 goes out as 0x80.
    const auto reversed = [](quint32 byte) { // codes are read first bit highest
        quint32 r = 0;
        for (int b = 0; b < 8; ++b)
            r |= ((byte >> b) & 1) << (7 - b);
        return r;
    };
    // One entropy-image pixel per block, row by row: group i splits into green, its low byte, and
    // red, its high byte.
    for (int i = 0; i < groups; ++i) {
        out.put(reversed(quint32(i & 0xFF)), 8); // green
        out.put(reversed(quint32(i >> 8)), 8);   // red
    }
    // Each group: green, red, blue, alpha and distance of one symbol.
    for (int i = 0; i < groups; ++i) {
        for (int code = 0; code < 5; ++code)
            out.oneSymbolCode(0);
    }
    return out.webp(); // no pixel costs a bit
}

// Every pixel decodes from five codes of one symbol each, so the stream is 98 bits, 13 bytes,
// whatever the size: 34 bytes of file with padding and headers, for any picture up to 16384 a
// side. The alpha hint is set only for a colour that is not opaque.
QByteArray webpLosslessOneColour(QSize size, QRgb colour)
{
    Vp8lBits out(size, qAlpha(colour) != 255);
    out.put(0, 1); // no transform
    out.put(0, 1); // no colour cache
    out.put(0, 1); // one set of prefix codes for the whole picture
    // Green, red, blue, alpha, distance: each a code of one symbol, which
    // costs no bit a pixel.
    for (const int symbol : {qGreen(colour), qRed(colour), qBlue(colour), qAlpha(colour), 0}) {
        out.put(1, 1); // simple code
        out.put(0, 1); // one symbol
        out.put(1, 1); // of 8 bits
        out.put(quint32(symbol), 8);
    }
    return out.webp();
}

namespace {

// JPEG's entropy-coded bits: first bit highest, an FF byte followed by a
// stuffed zero, the last byte filled with ones.
class JpegBits {
public:
    // Highest bit first; each full byte is flushed with stuffing.
    void put(quint32 value, int width)
    {
        for (int b = width - 1; b >= 0; --b) {
            byte = quint8((byte << 1) | ((value >> b) & 1));
            if (++count == 8)
                flush();
        }
    }
    QByteArray finish()
    {
        // Pads the last byte with one-bits, returns the bytes and leaves the object empty; with
        // nothing pending it adds nothing.
        while (count != 0)
            put(1, 1);
        return std::exchange(data, {});
    }

private:
    void flush()
    {
        data += char(byte);
        if (byte == 0xFF)
            data += '\0';
        byte = 0;
        count = 0;
    }
    QByteArray data;
    quint8 byte = 0;
    int count = 0;
};

// A JPEG with all quantisers 1 and Huffman tables of one one-bit code, so a DC difference of 0 and
// an end of block each cost the bit 0, and the entropy data is zero bytes. Baseline needs 2 bits a
// block a component: a 14142 square grey picture has 1768 x 1768 = 3,125,824 blocks and 781,456
// bytes of data.
QByteArray jpegCoded(QSize size, int components, bool progressive, qint64 scanBytes, int acScans)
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
        // 0x00 is DC table 0 and 0x10 AC table 0; one code of length 1, whose symbol 0 means a
        // difference of 0 or an end of block.
        QByteArray body(1, classAndId);
        body += QByteArray("\x01", 1) + QByteArray(15, '\0'); // codes of each length
        body += char(0);
        return segment(char(0xC4), body);
    };
    // A scan of `ids` (1-based) over coefficients first..last.
    const auto scanHeader = [&](const QList<int> &ids, char first, char last, char acTable) {
        // Each component names DC table 0 and AC table `acTable` in one byte, (DC << 4) | AC; then
        // start and end coefficients and Ah/Al 0.
        QByteArray body(1, char(ids.size()));
        for (const int id : ids)
            body += QByteArray(1, char(id)) + char(acTable);
        return segment(char(0xDA), body + first + last + char(0));
    };
    const auto scan = [&](const QList<int> &ids, char first, char last, qint64 bits) {
        // A non-negative scanBytes replaces the computed size, so a scan can hold fewer or more
        // bytes than its blocks need.
        return scanHeader(ids, first, last, 0) + QByteArray(scanBytes >= 0 ? scanBytes : (bits + 7) / 8, '\0'); // codes of "0"
    };
    QByteArray frame(1, char(8));
    for (const int side : {size.height(), size.width()}) {
        frame += char(side >> 8);
        frame += char(side & 0xFF);
    }
    frame += char(components);
    QList<int> all;
    for (int c = 1; c <= components; ++c) {
        // With every component sampled 1 x 1, an interleaved MCU is one block of each component,
        // and the block count below holds for all of them.
        frame += QByteArray(1, char(c)) + QByteArray("\x11\x00", 2); // 1 x 1 sampling, quantisation table 0
        all.append(c);
    }
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(char(0xDB), QByteArray(1, '\0') + QByteArray(64, '\x01'));
    jpeg += segment(progressive ? char(0xC2) : char(0xC0), frame);
    jpeg += table(0x00) + table(0x10);
    if (!progressive)
        return jpeg + scan(all, 0, 63, 2 * blocks * components) + QByteArray("\xFF\xD9", 2);
    // A progressive DC first scan codes one bit a block for each component.
    jpeg += scan(all, 0, 0, blocks * components);
    if (acScans == 0) {
        // With AC table 0, symbol 0 is a run of one end of block, so each AC scan costs a bit a
        // block.
        for (const int c : all)
            jpeg += scan({c}, 1, 63, blocks);
    } else {
        // AC table 1: 4-bit codes for EOB0..EOB14 (a run of 2^r blocks and r
        // more bits), symbol r << 4 coded as r.
        QByteArray body("\x11", 1);
        // Class 1, id 1: no codes of lengths 1 to 3, fifteen of length 4, none longer; canonical
        // order gives EOBr the 4-bit code r, and EOBr means 2^r blocks plus the next r bits.
        body += QByteArray(3, '\0') + char(15) + QByteArray(12, '\0');
        for (int r = 0; r < 15; ++r)
            body += char(r << 4);
        jpeg += segment(char(0xC4), body);
        JpegBits runs;
        for (qint64 left = blocks; left > 0;) {
            // 2^14 and 10101010101010: long runs whose bits never make an
            // FF byte that needs stuffing.
            const qint64 run = std::min<qint64>(left, 16384 + 0x2AAA);
            int r = 0;
            while ((qint64(2) << r) <= run)
                ++r;
            runs.put(quint32(r), 4);
            runs.put(quint32(run - (qint64(1) << r)), r);
            left -= run;
        }
        const QByteArray coded = runs.finish();
        for (int i = 0; i < acScans; ++i)
            jpeg += scanHeader({all[i % components]}, 1, 63, 1) + coded;
    }
    return jpeg + QByteArray("\xFF\xD9", 2);
}

} // namespace

QByteArray greyJpeg(QSize size, bool progressive, qint64 scanBytes)
{
    // scanBytes may override the scan lengths; no EOB-run scans.
    return jpegCoded(size, 1, progressive, scanBytes, 0);
}

QByteArray tightJpeg(QSize size, int components, bool progressive, int acScans)
{
    // -1 keeps the computed scan lengths.
    return jpegCoded(size, components, progressive, -1, acScans);
}

// A BMP with a 40-byte info header, two colours and RLE8 (compression 1) or RLE4 (2). Coded rows
// are runs of at most 255 pixels of index 1, white, each row ending 00 00, and the stream ends 00
// 01: a row of 600 pixels is runs of 255, 255 and 90. Uncoded, only the end of bitmap is written,
// so no pixel is set.
QByteArray runLengthBmp(QSize size, int bitsPerPixel, bool coded)
{
    QByteArray stream;
    if (coded) {
        // An RLE4 run byte holds two indices that alternate; 0x11 makes both 1.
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
    // Pixel data starts after the 14-byte file header, the 40-byte info header and two 4-byte
    // colour entries: 62.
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
    // Entry 0, at 54, stays zero (black); entry 1 is blue, green, red FF and a zero byte.
    qToLittleEndian<quint32>(0xFFFFFF, bmp.data() + 58); // black, then white
    return bmp + stream;
}

QImage halvesImage(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    // The left part is width / 2 columns, rounded down: a width of 5 gives 2 left and 3 right.
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    return image;
}

bool nearColour(QRgb pixel, QColor colour, int tolerance)
{
    // Compares unpremultiplied channels, alpha included, each within `tolerance` inclusive.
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
    // Nearest-neighbour: source row y x srcH / H and column x x srcW / W, in 64 bits so large
    // sizes cannot overflow; a 2-pixel source stretched to 14142 gives column 0 up to x = 7070 and
    // column 1 from 7071. The source must be a 32-bit format, since its lines are read as QRgb.
    const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(int(qint64(y) * source.height() / size.height())));
    row.resize(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        row[size_t(x)] = line[qint64(x) * source.width() / size.width()];
}

// Write-only callbacks for libtiff over a QByteArray and a position held in a std::pair; reads
// return nothing and mapping reports it is not supported.
tmsize_t tiffRead(thandle_t, void *, tmsize_t) { return 0; }
tmsize_t tiffWrite(thandle_t handle, void *data, tmsize_t count)
{
    auto *file = static_cast<std::pair<QByteArray, qsizetype> *>(handle);
    // A write past the end grows the buffer to the new end, then moves the position there.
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
    // SEEK_SET, or any other whence, counts from the start.
    const qsizetype base = whence == SEEK_CUR ? file->second : whence == SEEK_END ? file->first.size() : 0;
    file->second = base + qsizetype(offset);
    return toff_t(file->second);
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return toff_t(static_cast<std::pair<QByteArray, qsizetype> *>(handle)->first.size()); }
int tiffMap(thandle_t, void **, toff_t *) { return 0; }
void tiffUnmap(thandle_t, void *, toff_t) {}

} // namespace

// Stretches `image` to `size` and writes one TIFF page through libtiff, band by band: a band is
// one strip, or one row of tiles. One bit a sample means bilevel MinIsWhite; one sample means
// grey; otherwise RGB.
QByteArray tiffPicture(const QImage &image, QSize size, const TiffLayout &layout)
{
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    std::pair<QByteArray, qsizetype> file;
    TIFF *tif = TIFFClientOpen("fixture", "w", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
    // Until TIFFClose the output grows only through the callbacks, so `file` must outlive `tif`.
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
    // JPEGCOLORMODE belongs to the JPEG codec, so it comes after Compression is set; RGB mode lets
    // libtiff's codec convert the RGB rows given here to YCbCr.
    if (layout.ycbcr) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(layout.orientation));
    const tmsize_t rowBytes = (tmsize_t(size.width()) * layout.samples * layout.bitsPerSample + 7) / 8;
    // rowsPerStrip 0 or less lets libtiff choose; with tiles a band is one tile high.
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
        // Cleared each band so the last, shorter band and the bits OR-ed in for bilevel start from
        // zero.
        band.assign(size_t(rowBytes) * size_t(bandRows), 0);
        for (int r = 0; r < rows; ++r) {
            stretchedRow(picture, size, top + r, row);
            uchar *out = band.data() + size_t(r) * size_t(rowBytes);
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = row[size_t(x)];
                if (bilevel) {
                    // MinIsWhite makes a set bit black, so dark pixels (grey below 128) set
                    // theirs, leftmost pixel in the highest bit.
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
            // The tile's first byte in a row; TIFF tile widths are multiples of 16, so the
            // division is exact even at one bit a sample.
            const tmsize_t from = (tmsize_t(left) * layout.samples * layout.bitsPerSample) / 8;
            // Tiles at the right edge copy fewer bytes and keep zeros past the picture, as do rows
            // below it in the last band.
            const tmsize_t bytes = std::min(tileRowBytes, rowBytes - from);
            for (int r = 0; r < rows; ++r)
                std::memcpy(tile.data() + size_t(r) * size_t(tileRowBytes), band.data() + size_t(r) * size_t(rowBytes) + from,
                            size_t(bytes));
            TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
        }
    }
    // Closing writes the directory through the callbacks, so `file` is read only afterwards.
    TIFFClose(tif);
    return file.first;
}

// A TIFF of IEEE float samples in strips of 16 rows. Each colour channel ramps as (x + y) % 256 /
// 255, so pixel (300, 0) holds 44 / 255, about 0.1725; a fourth sample is alpha at 1.0, tagged
// unassociated.
QByteArray floatTiff(QSize size, int samples, int compression, int bits)
{
    std::pair<QByteArray, qsizetype> file;
    TIFF *tif = TIFFClientOpen("fixture", "w", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
    if (!tif)
        throw std::runtime_error("libtiff could not open its output");
    constexpr int kRows = 16;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    if (samples == 4) {
        const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), alpha);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kRows));
    std::vector<double> band(size_t(size.width()) * size_t(samples) * kRows);
    for (int top = 0; top < size.height(); top += kRows) {
        const int rows = std::min(kRows, size.height() - top);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < size.width(); ++x) {
                for (int c = 0; c < samples; ++c)
                    band[(size_t(r) * size_t(size.width()) + size_t(x)) * size_t(samples) + size_t(c)] =
                        c == 3 ? 1.0 : double((x + top + r) % 256) / 255.0;
            }
        }
        const size_t values = size_t(rows) * size_t(size.width()) * size_t(samples);
        // 32 bits narrows the band to floats first; any other `bits` writes the doubles
        // themselves, 8 bytes a value.
        if (bits == 32) {
            std::vector<float> narrow(band.begin(), band.begin() + std::ptrdiff_t(values));
            TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, uint32_t(top), 0), narrow.data(), tmsize_t(values * 4));
        } else {
            TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, uint32_t(top), 0), band.data(), tmsize_t(values * 8));
        }
    }
    TIFFClose(tif);
    return file.first;
}

// Encodes `image`, stretched to `size`, with libwebp at method 0; lossless copies ARGB rows, lossy
// fills the Y, U and V planes directly at quality 50.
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
            // RGB32 stores pixels as 0xffRRGGBB, the layout libwebp's ARGB buffer holds, so rows
            // copy as they are.
            std::memcpy(pic.argb + size_t(y) * size_t(pic.argb_stride), row.data(), row.size() * 4);
            continue;
        }
        // BT.601 as libwebp's own import, chroma from the top-left pixel of each 2 x 2.
        for (int x = 0; x < size.width(); ++x) {
            const int r = qRed(row[size_t(x)]);
            const int g = qGreen(row[size_t(x)]);
            const int b = qBlue(row[size_t(x)]);
            // 16.16 fixed point with an offset of 16: white gives (56318 x 255 + 1,048,576 +
            // 32768) >> 16 = 235 and black gives 16, so Y stays in range without clamping.
            pic.y[size_t(y) * size_t(pic.y_stride) + size_t(x)] = uchar((16839 * r + 33059 * g + 6420 * b + (16 << 16) + 32768) >> 16);
            // Chroma is written on even rows and columns only, which an odd height or width also
            // covers through y / 2 and x / 2.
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
    // Copied before the writer is cleared, since clearing frees writer.mem.
    const QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size)) : QByteArray();
    WebPMemoryWriterClear(&writer);
    if (!ok)
        throw std::runtime_error("libwebp could not encode the fixture");
    return bytes;
}

} // namespace zuvo::test
