#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"

#include "support/imagefixtures.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typeAndData = type + data;
    QByteArray crc(4, '\0');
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
    QByteArray exif = exifBlockWithOrientation(6);
    return exif + QByteArray(std::max<qsizetype>(0, size - exif.size()), '\0');
}

QByteArray iccChunk(const QByteArray &profile)
{
    return pngChunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(profile).mid(4)); // qCompress: 4 length bytes, then zlib
}

} // namespace

// Ancillary chunks the answer is not made from are never handed to libpng,
// whatever their size; the cost is the picture's, and what the app reads
// (the orientation, the colour space) still comes through.
TEST(PngAncillaryChunks, OnlyWhatTheAnswerUsesIsReadAndCosted)
{
    const QByteArray png = encodedImage(halvesImage({64, 48}, Qt::red, Qt::blue), "png");
    const qint64 plain = imageDecodeCost(png);
    ASSERT_GT(plain, 0);
    constexpr qsizetype kHuge = 12 * 1024 * 1024; // past libpng's own bound for a chunk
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
        EXPECT_EQ(imageDecodeCost(c.file), plain * (c.upright == QSize(64, 48) ? 1 : 2));
        const std::optional<QImage> decoded = decodeImage(c.file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.upright);
        const QPoint left = c.upright == QSize(64, 48) ? QPoint(2, 24) : QPoint(24, 2);
        EXPECT_EQ(decoded->pixelColor(left), QColor(Qt::red));
    }
}

TEST(PngAncillaryChunks, AnIccProfileIsKeptAndItsSizeCosted)
{
    const QColor brick(200, 100, 50);
    const QByteArray png = encodedImage(halvesImage({32, 32}, brick, brick), "png");
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(profile.isEmpty());
    const QByteArray tagged = afterHeader(png, iccChunk(profile));
    EXPECT_GE(imageDecodeCost(tagged), imageDecodeCost(png) + 3 * profile.size());
    const std::optional<QImage> decoded = decodeImage(tagged);
    ASSERT_TRUE(decoded);
    // Display P3's colours are wider than sRGB's: the same numbers come out redder.
    EXPECT_GT(decoded->pixelColor(4, 4).red(), brick.red() + 5);

    // A profile stating more than libpng takes is left out, not a reason to refuse the picture.
    QByteArray hugeProfile = profile;
    qToBigEndian<quint32>(64 * 1024 * 1024, hugeProfile.data());
    const std::optional<QImage> untagged = decodeImage(afterHeader(png, iccChunk(hugeProfile)));
    ASSERT_TRUE(untagged);
    EXPECT_EQ(untagged->pixelColor(4, 4), brick);
    EXPECT_EQ(imageDecodeCost(afterHeader(png, iccChunk(hugeProfile))), imageDecodeCost(png));
}

namespace {

// A one-page TIFF of floating point samples written by libtiff, each pixel's
// samples from `pixel`.
QByteArray floatTiff(QSize size, int samples, int bits, int photometric, int compression, bool tiled,
                     const std::function<std::vector<double>(int x, int y)> &pixel, int extra = -1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("float.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    if (extra >= 0) {
        const uint16_t kinds[] = {uint16_t(extra)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), kinds);
    }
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
        EXPECT_EQ(refusal.kind, c.refused) << whyNot.toStdString();
        if (c.refused != ImageRefusal::Kind::none) {
            EXPECT_TRUE(whyNot.contains(QLatin1String("layout the app does not read"))) << whyNot.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), size);
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
                   && std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
        };
        EXPECT_PRED2(near, decoded->pixelColor(5, 5), c.left);
        EXPECT_PRED2(near, decoded->pixelColor(35, 5), c.right);
        const std::optional<QImage> preview = decodeImage(c.file, ImageTarget::width(10).asPreview());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->size(), QSize(10, 6));
    }
}
