/*
 * Tests the PNG and floating-point TIFF readers against reference decoders. pngMade writes PNGs
 * through libpng's own writer in every colour type, depth, transparency, palette, interlace and
 * colour-space layout, and qtPng reads the same bytes through Qt's reader as the reference.
 * decodeImage must match it pixel for pixel at full size and as a box-averaged preview. Other
 * tests splice oversized ancillary chunks into a PNG after its header and check that they change
 * neither the decode cost nor the picture, unless the chunk is one the answer uses. floatTiff
 * writes float TIFFs through libtiff so that both the accepted and the refused float layouts can
 * be checked.
 */
#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/picturereader.h"

#include "support/imagefixtures.h"

#include <QColorSpace>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// Builds one PNG chunk: a 4-byte big-endian length of `data` alone, then the type and data, then a
// CRC-32 computed over the type and data but not the length. An empty IEND, for example, comes to
// 4 + 4 + 0 + 4 = 12 bytes.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typeAndData = type + data;
    QByteArray crc(4, '\0');
    // zlib's crc32 is started at 0, which is PNG's CRC as the format defines it.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                        uInt(typeAndData.size()))),
                          crc.data());
    return chunk + typeAndData + crc;
}

// `png` with `chunk` after its header chunk.
QByteArray afterHeader(const QByteArray &png, const QByteArray &chunk) { return png.left(33) + chunk + png.mid(33); }

// An EXIF block turning the picture a quarter, padded to `size` bytes.
QByteArray paddedExif(qsizetype size)
{
    // Orientation 6 is the EXIF value that turns the picture a quarter, so a decoded 64 × 48 comes
    // out 48 × 64.
    QByteArray exif = exifBlockWithOrientation(6);
    // The zero padding is clamped at 0, so a `size` smaller than the block returns the block
    // unpadded.
    return exif + QByteArray(std::max<qsizetype>(0, size - exif.size()), '\0');
}

QByteArray iccChunk(const QByteArray &profile)
{
    // An iCCP body is the profile name "icc", its null terminator, a compression-method byte of 0,
    // then the zlib stream.
    return pngChunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(profile).mid(4)); // qCompress: 4 length bytes, then zlib
}

} // namespace

namespace {

// Settings for pngMade, in the order the test cases list them in their braces: colour type, depth,
// interlace, chunks, palette indices.
struct PngMade {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    // Sets the chunks before the image data (PLTE, tRNS, gAMA ...).
    std::function<void(png_structp, png_infop)> chunks;
    int paletteIndices = 0; // a palette picture's indices run over 0..this-1 (all its depth allows when 0)
};

// libpng's write callback: png_set_write_fn in pngMade makes the io pointer the QByteArray that
// collects the file.
void appendPng(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// A PNG written by libpng's own writer, its bytes running in diagonal bands
// (every sample value a depth holds turns up), Adam7 where interlaced.
QByteArray pngMade(QSize size, const PngMade &made)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    // libpng reports errors by longjmp back here; the half-written struct is freed and an empty
    // array is returned, which callers assert against.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_check_for_invalid_index(png, 0); // writes indices past the palette, as some encoders do
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), made.depth, made.colourType,
                 made.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // These chunks have to be set before png_write_info, because that call writes every chunk that
    // comes before the image data.
    if (made.chunks)
        made.chunks(png, info);
    png_write_info(png, info);
    // Row bytes come from the header as set, so at 1, 2 or 4 bits several pixels share a byte.
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * size_t(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        png_bytep row = pixels.data() + size_t(y) * rowBytes;
        rows.push_back(row);
        for (size_t b = 0; b < rowBytes; ++b)
            row[b] = png_byte(b * 7 + size_t(y) * 13 + (b * y % 5) * 50);
        // Only 8-bit palette rows are folded into 0..paletteIndices−1. With a palette of 100 and
        // 130 indices, bytes 100..129 point past the palette. Lower depths are left alone, because
        // each palette used with them has as many entries as the depth can index.
        if (made.colourType == PNG_COLOR_TYPE_PALETTE && made.depth == 8 && made.paletteIndices > 0) {
            for (size_t b = 0; b < rowBytes; ++b)
                row[b] = png_byte(row[b] % made.paletteIndices);
        }
    }
    // png_write_image takes the full rows and, for an Adam7 header, writes each of the seven
    // passes from them.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A palette of `count` colours, the first `transparent` of them partly so.
std::function<void(png_structp, png_infop)> paletteOf(int count, int transparent = 0)
{
    // Entry i is (i·53, 255 − i·29, i²), each cut to a byte, and its tRNS alpha is i·37. Entry 0
    // is therefore fully transparent, and every entry past `transparent` stays opaque.
    return [count, transparent](png_structp png, png_infop info) {
        std::vector<png_color> colours;
        std::vector<png_byte> alpha;
        for (int i = 0; i < count; ++i) {
            colours.push_back({png_byte(i * 53), png_byte(255 - i * 29), png_byte(i * i)});
            alpha.push_back(png_byte(i * 37));
        }
        png_set_PLTE(png, info, colours.data(), count);
        // A tRNS shorter than the palette leaves the remaining entries opaque.
        if (transparent > 0)
            png_set_tRNS(png, info, alpha.data(), transparent, nullptr);
    };
}

// A tRNS colour key: grey pictures match `grey`, RGB pictures match red, green and blue.
// png_color_16's fields are index, red, green, blue, grey, in that order.
std::function<void(png_structp, png_infop)> transparentColour(png_uint_16 grey, png_uint_16 red = 0,
                                                              png_uint_16 green = 0, png_uint_16 blue = 0)
{
    return [=](png_structp png, png_infop info) {
        png_color_16 colour{0, red, green, blue, grey};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    };
}

// What Qt's own PNG reader makes of `bytes`, premultiplied; in sRGB as the
// gate gives it, or in the file's colour space.
QImage qtPng(const QByteArray &bytes, QSize averagedTo = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    // The reference preview is averaged from Qt's full-size, straight pixels before they are
    // premultiplied, at the size the reader's own preview came out.
    if (averagedTo.isValid())
        image = boxScaled(image, averagedTo);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Only a file that carries a valid colour space other than sRGB is converted. Pictures without
    // colour-space chunks keep their numbers as they are.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    // −1 for a size mismatch makes EXPECT_EQ(…, 0) fail instead of comparing pixels out of range.
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

} // namespace

// The PNG reader decodes through libpng and lays the rows out as Qt's
// reader did (the app showed Qt's pixels before): every colour type and
// depth, transparency, palettes, Adam7 and the colour-space chunks give
// Qt's pixels, at full size and, averaged, as a preview.
TEST(PngPictures, EveryLayoutHasQtsPixels)
{
    using F = std::function<void(png_structp, png_infop)>;
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // gAMA stores the file's gamma, the reciprocal of the display gamma, so 1/1.8 stands for a
    // display gamma of 1.8.
    const F gamma = [](png_structp png, png_infop info) { png_set_gAMA(png, info, 1 / 1.8); };
    const F chromaticities = [](png_structp png, png_infop info) {
        png_set_gAMA(png, info, 1 / 2.2);
        // png_set_cHRM takes the white point's x, y, then red, green and blue x, y, in that order.
        png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
    };
    const F srgb = [](png_structp png, png_infop info) { png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL); };
    const F icc = [&p3](png_structp png, png_infop info) {
        // A 16-bit RGB picture tagged with Qt's own Display P3 profile, named "P3" in its iCCP
        // chunk.
        png_set_iCCP(png, info, "P3", PNG_COMPRESSION_TYPE_BASE, reinterpret_cast<png_const_bytep>(p3.constData()),
                     png_uint_32(p3.size()));
    };
    const struct {
        PngMade made;
        const char *why;
    } cases[] = {
        {{PNG_COLOR_TYPE_GRAY, 1}, "1-bit grey"},
        {{PNG_COLOR_TYPE_GRAY, 1, false, transparentColour(1)}, "1-bit grey, white transparent"},
        {{PNG_COLOR_TYPE_GRAY, 2}, "2-bit grey"},
        {{PNG_COLOR_TYPE_GRAY, 4, false, transparentColour(9)}, "4-bit grey with a transparent grey"},
        {{PNG_COLOR_TYPE_GRAY, 8}, "8-bit grey"},
        {{PNG_COLOR_TYPE_GRAY, 8, false, transparentColour(200)}, "8-bit grey with a transparent grey"},
        {{PNG_COLOR_TYPE_GRAY, 16}, "16-bit grey"},
        {{PNG_COLOR_TYPE_GRAY, 16, false, transparentColour(0x0d07)}, "16-bit grey with a transparent grey"},
        {{PNG_COLOR_TYPE_GRAY_ALPHA, 8}, "grey and alpha"},
        {{PNG_COLOR_TYPE_GRAY_ALPHA, 16}, "16-bit grey and alpha"},
        {{PNG_COLOR_TYPE_RGB, 8}, "RGB"},
        {{PNG_COLOR_TYPE_RGB, 8, false, transparentColour(0, 0, 7, 14)}, "RGB with a transparent colour"},
        {{PNG_COLOR_TYPE_RGB, 16}, "48-bit RGB"},
        {{PNG_COLOR_TYPE_RGBA, 8}, "RGBA"},
        {{PNG_COLOR_TYPE_RGBA, 16}, "64-bit RGBA"},
        {{PNG_COLOR_TYPE_PALETTE, 1, false, paletteOf(2)}, "a palette of two"},
        {{PNG_COLOR_TYPE_PALETTE, 2, false, paletteOf(4, 2)}, "a 2-bit palette, partly transparent"},
        {{PNG_COLOR_TYPE_PALETTE, 4, false, paletteOf(16)}, "a 4-bit palette"},
        {{PNG_COLOR_TYPE_PALETTE, 8, false, paletteOf(256, 100)}, "a palette of 256, 100 of them transparent"},
        {{PNG_COLOR_TYPE_PALETTE, 8, false, paletteOf(100), 130}, "indices past a palette of 100"},
        {{PNG_COLOR_TYPE_RGB, 8, true}, "Adam7 RGB"},
        {{PNG_COLOR_TYPE_RGBA, 16, true}, "Adam7 64-bit RGBA"},
        {{PNG_COLOR_TYPE_GRAY, 1, true}, "Adam7 1-bit grey"},
        {{PNG_COLOR_TYPE_PALETTE, 4, true, paletteOf(16, 3)}, "Adam7 palette, partly transparent"},
        {{PNG_COLOR_TYPE_GRAY, 16, true, transparentColour(0x0d07)}, "Adam7 16-bit grey with a transparent grey"},
        {{PNG_COLOR_TYPE_RGB, 8, false, gamma}, "a gamma of 1.8"},
        {{PNG_COLOR_TYPE_RGBA, 8, false, chromaticities}, "gamma and chromaticities"},
        {{PNG_COLOR_TYPE_RGB, 8, false, srgb}, "an sRGB chunk"},
        {{PNG_COLOR_TYPE_RGB, 16, false, icc}, "a Display P3 profile"},
        {{PNG_COLOR_TYPE_PALETTE, 8, true, [&](png_structp png, png_infop info) {
              // A palette of 256 with 20 partly transparent entries, plus a gamma chunk, in one
              // interlaced file.
              paletteOf(256, 20)(png, info);
              gamma(png, info);
          }}, "Adam7 palette with a gamma"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Neither 45 nor 29 is a multiple of 8, so the Adam7 passes end in partial blocks and the
        // 16-wide preview averages uneven boxes.
        const QByteArray bytes = pngMade({45, 29}, c.made);
        ASSERT_FALSE(bytes.isEmpty());
        const QImage expected = qtPng(bytes);
        ASSERT_FALSE(expected.isNull());
        QString whyNot;
        // An empty ImageTarget reads the picture at full size.
        const std::optional<QImage> image = decodeImage(bytes, {}, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        EXPECT_EQ(differingPixels(*image, expected), 0);
        const std::optional<QImage> preview = decodeImage(bytes, ImageTarget::width(16).asPreview(), &whyNot);
        ASSERT_TRUE(preview) << whyNot.toStdString();
        // Equality with Qt's picture averaged to the preview's size means the reader's row-by-row
        // averaging matches boxScaled exactly.
        EXPECT_EQ(differingPixels(*preview, qtPng(bytes, preview->size())), 0) << "averaged as the rows come";
    }
    // Every decode above has finished, so nothing may still be charged to the process budget.
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Ancillary chunks the answer is not made from are never handed to libpng,
// whatever their size; the cost is the picture's, and what the app reads
// (the orientation, the colour space) still comes through.
TEST(PngAncillaryChunks, OnlyWhatTheAnswerUsesIsReadAndCosted)
{
    const QByteArray png = encodedImage(halvesImage({64, 48}, Qt::red, Qt::blue), "png");
    // The cost of the picture with no added chunks; each case below is measured against it.
    const qint64 plain = imageDecodeCost(png);
    ASSERT_GT(plain, 0);
    constexpr qsizetype kHuge = 12 * 1024 * 1024; // past libpng's own bound for a chunk
    // A tEXt body is a keyword and its null separator, followed by the text.
    const QByteArray bigText = QByteArray("Comment\0", 8) + QByteArray(kHuge, 'x');
    struct Case {
        QByteArray file;
        QSize upright;
        const char *why;
    } cases[] = {
        {afterHeader(png, pngChunk("eXIf", paddedExif(kHuge))), {64, 48}, "eXIf far past EXIF's bound: not read"},
        {afterHeader(png, pngChunk("sPLT", QByteArray("p\0\x08", 3) + QByteArray(kHuge, '\1'))), {64, 48}, "sPLT"},
        {afterHeader(png, pngChunk("tEXt", bigText)), {64, 48}, "text"},
        {afterHeader(png, pngChunk("zzZz", QByteArray(kHuge, '\2'))), {64, 48}, "a private chunk"},
        {afterHeader(png, pngChunk("gAMA", QByteArray(kHuge, '\3'))), {64, 48}, "a gAMA chunk far larger than its 4 bytes"},
        {afterHeader(png, pngChunk("eXIf", paddedExif(1000))), {48, 64}, "an eXIf of a camera's size turns it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A chunk the answer does not use must leave the cost exactly at the plain picture's. Only
        // the turned picture may cost more.
        if (c.upright == QSize(64, 48))
            EXPECT_EQ(imageDecodeCost(c.file), plain);
        else
            EXPECT_GE(imageDecodeCost(c.file), plain) << "the turn may hold a second answer";
        const std::optional<QImage> decoded = decodeImage(c.file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.upright);
        // Red is on the left of the upright 64 × 48 picture and at the top once the picture is
        // turned to 48 × 64, so each point lies in the red half.
        const QPoint left = c.upright == QSize(64, 48) ? QPoint(2, 24) : QPoint(24, 2);
        EXPECT_EQ(decoded->pixelColor(left), QColor(Qt::red));
    }
}

TEST(PngAncillaryChunks, AnIccProfileIsKeptAndItsSizeCosted)
{
    const QColor brick(200, 100, 50);
    // Both halves are brick, so any sampled pixel shows how the profile moved the colour.
    const QByteArray png = encodedImage(halvesImage({32, 32}, brick, brick), "png");
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(profile.isEmpty());
    const QByteArray tagged = afterHeader(png, iccChunk(profile));
    // A kept profile adds at least three times its size to the cost.
    EXPECT_GE(imageDecodeCost(tagged), imageDecodeCost(png) + 3 * profile.size());
    const std::optional<QImage> decoded = decodeImage(tagged);
    ASSERT_TRUE(decoded);
    // Display P3's colours are wider than sRGB's: the same numbers come out redder.
    EXPECT_GT(decoded->pixelColor(4, 4).red(), brick.red() + 5);

    // A profile stating more than libpng takes is left out, not a reason to refuse the picture.
    QByteArray hugeProfile = profile;
    // Overwrites the ICC header's first four bytes, the profile's stated size, with 64 MiB in
    // big-endian.
    qToBigEndian<quint32>(64 * 1024 * 1024, hugeProfile.data());
    const std::optional<QImage> untagged = decodeImage(afterHeader(png, iccChunk(hugeProfile)));
    ASSERT_TRUE(untagged);
    // With the profile dropped, the pixels keep the brick's numbers, and the cost below is the
    // plain picture's.
    EXPECT_EQ(untagged->pixelColor(4, 4), brick);
    EXPECT_EQ(imageDecodeCost(afterHeader(png, iccChunk(hugeProfile))), imageDecodeCost(png));
}

namespace {

// A one-page TIFF of floating point samples written by libtiff, each pixel's
// samples from `pixel`.
QByteArray floatTiff(QSize size, int samples, int bits, int photometric, int compression, bool tiled,
                     const std::function<std::vector<double>(int x, int y)> &pixel, int extra = -1)
{
    // libtiff writes to a path, so the file goes through a temporary folder. The QFile that reads
    // it back is destroyed before the folder is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("float.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    // IEEE floating-point samples, which the test case's reader takes as 0 for black to 1 for
    // full.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    if (extra >= 0) {
        // One extra sample whose meaning is `extra`, for example unassociated alpha; −1 leaves the
        // tag unset.
        const uint16_t kinds[] = {uint16_t(extra)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), kinds);
    }
    // 64, 32 and 16 bits give 8, 4 and 2 bytes per sample.
    const int bytes = bits / 8;
    const auto fill = [&](uchar *out, int x, int y) {
        const std::vector<double> v = pixel(x, y);
        for (int s = 0; s < samples; ++s) {
            if (bits == 64)
                reinterpret_cast<double *>(out)[s] = v[size_t(s)];
            else if (bits == 32)
                reinterpret_cast<float *>(out)[s] = float(v[size_t(s)]);
            else
                reinterpret_cast<quint16 *>(out)[s] = 0x3C00; // 1.0 as a half
        }
    };
    // Tiles of 16 × 16. A 40 × 24 page needs 3 × 2 tiles, and the tile cells past the edge are
    // still filled from `pixel`.
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
        std::vector<uchar> tile(size_t(TIFFTileSize(tif)));
        for (int y = 0; y < size.height(); y += 16)
            for (int x = 0; x < size.width(); x += 16) {
                for (int ty = 0; ty < 16; ++ty)
                    for (int tx = 0; tx < 16; ++tx)
                        fill(tile.data() + (ty * 16 + tx) * samples * bytes, x + tx, y + ty);
                TIFFWriteTile(tif, tile.data(), uint32_t(x), uint32_t(y), 0, 0);
            }
    } else {
        // Eight rows to a strip: 24 rows make three strips, each written one scanline at a time.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        std::vector<uchar> row(size_t(size.width()) * samples * bytes);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                fill(row.data() + x * samples * bytes, x, y);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
    }
    TIFFClose(tif);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Floating point samples, 0 to 1 from black to full, read a row at a time:
// grey and colour, with alpha, compressed or not; layouts not read are
// refused as such, never as damage.
TEST(FloatTiff, GreyAndColourAreReadByRowsAndOtherLayoutsRefusedForWhatTheyAre)
{
    const QSize size(40, 24);
    // Left half dark, right half light.
    const auto grey = [](int x, int) { return std::vector<double>{x < 20 ? 0.25 : 1.5}; };
    // Orange whose alpha is 1 on the left and 0.5 on the right, which reads as 128. The
    // three-sample tiled case uses only the first three values.
    const auto rgba = [](int x, int) { return std::vector<double>{1.0, 0.5, 0.0, x < 20 ? 1.0 : 0.5}; };
    struct Case {
        QByteArray file;
        ImageRefusal::Kind refused;
        QColor left;
        QColor right;
        const char *why;
    } cases[] = {
        {floatTiff(size, 1, 32, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, false, grey), ImageRefusal::Kind::none,
         QColor(64, 64, 64), QColor(255, 255, 255), "32-bit grey, LZW (values above 1 are full)"},
        {floatTiff(size, 1, 64, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, false, grey),
         ImageRefusal::Kind::none, QColor(64, 64, 64), QColor(255, 255, 255), "64-bit grey, Deflate"},
        {floatTiff(size, 1, 32, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, false, grey), ImageRefusal::Kind::none,
         QColor(191, 191, 191), QColor(0, 0, 0), "32-bit grey, white at zero"},
        {floatTiff(size, 4, 32, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, rgba, EXTRASAMPLE_UNASSALPHA),
         ImageRefusal::Kind::none, QColor(255, 128, 0), QColor(255, 128, 0, 128), "32-bit RGBA, straight alpha"},
        {floatTiff(size, 3, 32, PHOTOMETRIC_RGB, COMPRESSION_NONE, true, rgba), ImageRefusal::Kind::notAPicture, {}, {},
         "tiled floats"},
        {floatTiff(size, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, grey), ImageRefusal::Kind::notAPicture,
         {}, {}, "16-bit floats"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_FALSE(c.file.isEmpty());
        ImageRefusal refusal;
        QString whyNot;
        const std::optional<QImage> decoded = decodeImage(c.file, ImageTarget::full(), &whyNot, &refusal);
        // The kind is checked on every case, so accepted pictures must leave it at none.
        EXPECT_EQ(refusal.kind, c.refused) << whyNot.toStdString();
        if (c.refused != ImageRefusal::Kind::none) {
            // Refused float layouts come back as notAPicture with this wording, never as damaged.
            EXPECT_TRUE(whyNot.contains(QLatin1String("layout the app does not read"))) << whyNot.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), size);
        // Allows one step per channel for float-to-byte rounding.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
                   && std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
        };
        EXPECT_PRED2(near, decoded->pixelColor(5, 5), c.left);
        EXPECT_PRED2(near, decoded->pixelColor(35, 5), c.right);
        const std::optional<QImage> preview = decodeImage(c.file, ImageTarget::width(10).asPreview());
        ASSERT_TRUE(preview);
        // A 10-wide preview of 40 × 24 keeps the aspect ratio: 10 × 6.
        EXPECT_EQ(preview->size(), QSize(10, 6));
    }
}
