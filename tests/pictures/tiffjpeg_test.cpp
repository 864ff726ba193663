#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/picturereader.h"

#include "support/hostilepictures.h"
#include "support/imagefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// libtiff's own reading of the page (its RGBA reader and JPEG codec), from
// a file in `folder`.
std::optional<QImage> libtiffPixels(const QByteArray &tiff, const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("page.tif"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(tiff) != tiff.size())
        return std::nullopt;
    file.close();
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return std::nullopt;
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(size_t(width) * height);
    const bool read = TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    if (!read)
        return std::nullopt;
    QImage out(int(width), int(height), QImage::Format_ARGB32);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = raster[size_t(y) * width + x];
            out.setPixel(int(x), int(y), qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p))));
        }
    }
    return out;
}

// A JPEG of photo-like rows coded by libjpeg with RGB kept as RGB, every
// component in full.
QByteArray rgbJpeg(QSize size)
{
    return libjpegCoded(
        size, 3,
        [](jpeg_compress_struct &cinfo) {
            jpeg_set_colorspace(&cinfo, JCS_RGB);
            for (int c = 0; c < 3; ++c)
                cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
        },
        [&](int y) { return photoRow(y, size.width(), 3); });
}

// A page of JPEG strips (or tiles), strip i coded by blocks[blockOf[i % n]].
QByteArray sharedJpegPage(QSize size, int photometric, int samples, int rowsPerStrip, QSize tile,
                          const QList<QByteArray> &blocks, const QList<int> &blockOf = {0})
{
    TiffPage page{size, samples, 8, TiffCompression::jpeg};
    page.photometric = photometric;
    page.rowsPerStrip = rowsPerStrip;
    page.tile = tile;
    page.blocks = blocks;
    page.blockOf = blockOf;
    return tiffFile({page});
}

QByteArray separatePlanes(QSize size)
{
    QList<QByteArray> planes;
    for (int c = 0; c < 3; ++c) {
        planes.append(libjpegCoded(size, 1, [](jpeg_compress_struct &) {}, [&](int y) {
            const QByteArray rgb = photoRow(y, size.width(), 3);
            QByteArray plane(size.width(), '\0');
            for (int x = 0; x < size.width(); ++x)
                plane[x] = rgb[x * 3 + c];
            return plane;
        }));
    }
    TiffPage page{size, 3, 8, TiffCompression::jpeg};
    page.planarSeparate = true;
    page.blocks = planes;
    return tiffFile({page});
}

QImage photoPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray row = photoRow(y, size.width(), 3);
        std::copy(row.begin(), row.end(), image.scanLine(y));
    }
    return image;
}

constexpr int kRgb = 2;
constexpr int kGrey = 1;

} // namespace

// JPEG strips and tiles are decoded by the app's own JPEG watch into what
// libtiff's codec gave, so each layout reads as libtiff itself reads it:
// YCbCr at 4:2:0 converted, RGB and grey as stored, tables the strips share,
// a last strip shorter than the rest, tiles cut at the edges, separate
// planes, a progressive strip and many strips pointing at one JPEG.
TEST(TiffJpegData, EveryLayoutGivesLibtiffsOwnPixels)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage picture = photoPicture({203, 141});
    const struct {
        QByteArray tiff;
        const char *why;
    } cases[] = {
        {tiffPicture(picture, {203, 141}, {8, 3, 7, 32, {}, 1, true}), "YCbCr 4:2:0 strips, tables shared, last one short"},
        {tiffPicture(picture, {203, 141}, {8, 3, 7, 0, {64, 48}, 1, true}), "YCbCr tiles cut at both edges"},
        {tiffPicture(picture, {150, 70}, {8, 3, 7, 24}), "RGB strips"},
        {tiffPicture(picture, {150, 70}, {8, 1, 7, 0, {32, 32}}), "grey tiles"},
        {separatePlanes({120, 40}), "RGB in three planes, a grey JPEG each"},
        {fixtures::tiffProgressiveJpegStrip({96, 80}), "one progressive strip (Qt's), JFIF"},
        {fixtures::tiffJpegSharedPieces({640, 96}, {640, 8}, false, 1), "12 strips pointing at one JPEG"},
        {fixtures::tiffJpegSharedPieces({600, 96}, {64, 64}, true, 20), "tiles of one progressive JPEG, 20 scans"},
        {sharedJpegPage({64, 40}, kRgb, 3, 8, {}, {rgbJpeg({64, 8})}), "RGB coded without YCbCr"},
        {sharedJpegPage({64, 40}, kGrey, 1, 0, {64, 16}, {progressiveJpeg({64, 16}, 1, 6)}),
         "grey progressive tiles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> expected = libtiffPixels(c.tiff, folder);
        ASSERT_TRUE(expected);
        QString whyNot;
        const std::optional<QImage> image = decodeImage(c.tiff, ImageTarget::full(), &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        ASSERT_EQ(image->size(), expected->size());
        EXPECT_TRUE(image->convertToFormat(QImage::Format_ARGB32) == *expected);
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// libtiff's codec allows 100 scans a strip, so strips that all point at one
// JPEG of 99 scans cost a decoder 99 passes over the page. The app holds
// every JPEG, in a strip or not, to 16 passes over its blocks, and a page's
// strips to 16 passes over the page together; past it the page is refused as
// a plain JPEG is, on the first strip. Its baseline twin still opens.
TEST(TiffJpegData, ScansPastSixteenPassesOverThePageAreRefusedAsAPlainJpegIs)
{
    // A last strip coded at 512 x 2048 (libtiff takes a last strip coded
    // taller): 12 passes over its own blocks, 48 over the page's.
    const QByteArray tallLast = progressiveJpeg({512, 2048}, 1, 12);
    const struct {
        QByteArray tiff;
        bool opens;
        const char *why;
    } cases[] = {
        {fixtures::tiffJpegSharedPieces({8000, 8000}, {8000, 8}, false, 99), false,
         "1,000 strips of 8000x8, one JPEG of 99 scans"},
        {fixtures::tiffJpegSharedPieces({8192, 8192}, {256, 256}, true, 99), false,
         "1,024 tiles of 256^2, one JPEG of 99 scans"},
        {sharedJpegPage({512, 64}, kGrey, 1, 8, {}, {progressiveJpeg({512, 8}, 1, 2), tallLast}, {0, 0, 0, 0, 0, 0, 0, 1}),
         false, "a last strip within its own passes, over the page's"},
        {fixtures::tiffJpegSharedPieces({8000, 8000}, {8000, 8}, false, 1), true, "the strips' baseline twin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        for (const ImageTarget target : {ImageTarget::full(), ImageTarget::width(220).asPreview()}) {
            if (c.opens && target.kind == ImageTarget::Kind::full)
                continue; // 256 MB of pixels; the preview reads every strip all the same
            QString whyNot;
            ImageRefusal refusal;
            const std::optional<QImage> image = decodeImage(c.tiff, target, &whyNot, &refusal);
            EXPECT_EQ(image.has_value(), c.opens) << whyNot.toStdString();
            if (!c.opens) {
                EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
                EXPECT_EQ(whyNot, QStringLiteral("damaged JPEG: its scans would go over its blocks more than 16 times"));
            }
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Each strip's or tile's set-up is work too: libjpeg makes its tables and
// decodes a whole row of MCUs however few rows the strip holds. A page whose
// pieces would take more than 3 times the work of its area that way is
// refused from its tags, before a strip is decoded, with the words for it;
// strips and tiles as encoders cut them (a row of MCUs, half of one, tiles of
// 16² on a small page) open.
TEST(TiffJpegData, EachPiecesSetUpIsCountedSoAPageOfTinyStripsIsRefusedFromItsTags)
{
    const struct {
        QByteArray tiff;
        bool opens;
        const char *why;
    } cases[] = {
        {fixtures::tiffJpegSharedPieces({3000, 65535}, {3000, 1}, false, 1), false, "65,535 strips of one row"},
        {fixtures::tiffJpegSharedPieces({3000, 8192}, {3000, 1}, false, 6), false,
         "8,192 progressive strips of one row"},
        {fixtures::tiffJpegSharedPieces({3000, 16384}, {3000, 4}, false, 1), false, "strips of a quarter row of MCUs"},
        {fixtures::tiffJpegSharedPieces({8000, 8000}, {16, 16}, true, 1), false, "250,000 tiles of 16²"},
        {fixtures::tiffJpegSharedPieces({3000, 4096}, {3000, 16}, false, 1), true, "strips of a row of MCUs"},
        {fixtures::tiffJpegSharedPieces({3000, 4096}, {3000, 8}, false, 6), true, "progressive strips of half a row"},
        {fixtures::tiffJpegSharedPieces({2048, 2048}, {16, 16}, true, 1), true, "16,384 tiles of 16²"},
        {fixtures::tiffJpegSharedPieces({16, 8}, {16, 8}, false, 1), true, "a 16 x 8 page"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(readImageSize(c.tiff).isValid(), c.opens);
        QString whyNot;
        ImageRefusal refusal;
        const std::optional<QImage> image = decodeImage(c.tiff, ImageTarget::width(220).asPreview(), &whyNot, &refusal);
        EXPECT_EQ(image.has_value(), c.opens) << whyNot.toStdString();
        if (!c.opens) {
            EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged);
            EXPECT_EQ(whyNot, QStringLiteral("damaged JPEG: its strips or tiles would take libjpeg more than 3 times "
                                             "the work of its blocks"));
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// A JPEG TIFF read smaller is decoded at libjpeg's scale, a strip or a band
// of tiles at a time: each layout's preview is its full picture averaged
// down, within the scaled DCT's rounding (a plain JPEG of the same picture
// shows it), never with what lies past the page's edge in its tiles; and a
// page whose strips do not fall on whole blocks is read at full size.
TEST(TiffJpegData, EveryLayoutReadSmallerIsItsFullPictureAveraged)
{
    const QImage picture = photoPicture({203, 141});
    const struct {
        QByteArray tiff;
        const char *why;
    } cases[] = {
        {encodedImage(picture.scaled(811, 563), "JPEG", 75), "a plain JPEG of the same picture"},
        {tiffPicture(picture, {811, 563}, {8, 3, 7, 32, {}, 1, true}), "YCbCr 4:2:0 strips, last one short"},
        {tiffPicture(picture, {811, 563}, {8, 3, 7, 563, {}, 1, true}), "YCbCr 4:2:0, one strip"},
        {tiffPicture(picture, {811, 563}, {8, 3, 7, 0, {64, 48}, 1, true}), "YCbCr tiles cut at both edges"},
        {tiffPicture(picture, {800, 560}, {8, 3, 7, 0, {64, 48}, 1, true}), "YCbCr tiles, the last ones cut"},
        {tiffPicture(picture, {600, 280}, {8, 3, 7, 24}), "RGB strips"},
        {tiffPicture(picture, {600, 280}, {8, 1, 7, 0, {32, 32}}), "grey tiles"},
        {separatePlanes({480, 160}), "RGB in three planes, a grey JPEG each"},
        {sharedJpegPage({512, 60}, kGrey, 1, 12, {},
                        {libjpegCoded({512, 12}, 1, [](jpeg_compress_struct &) {},
                                      [](int y) { return photoRow(y, 512, 1); })}),
         "strips of 12 rows: read whole"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> full = decodeImage(c.tiff);
        ASSERT_TRUE(full);
        for (const int width : {220, 100, 37}) {
            SCOPED_TRACE(width);
            const ImageTarget target = ImageTarget::width(width).asPreview();
            QString whyNot;
            const std::optional<QImage> small = decodeImage(c.tiff, target, &whyNot);
            ASSERT_TRUE(small) << whyNot.toStdString();
            const QImage expected = boxScaled(*full, small->size());
            qint64 total = 0;
            int most = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb a = small->pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                        total += std::abs(d);
                        most = std::max(most, std::abs(d));
                    }
                }
            }
            const double mean = double(total) / (3.0 * expected.width() * expected.height());
            EXPECT_LT(mean, 3.5) << "at most " << most;
            EXPECT_LT(most, 24);
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}
