/*
 * Checks the pure picture functions behind the image tools: capped decoding, downscaling and
 * resizing, margin and aspect-ratio crops, rotation and flips, text overlays, pixelation, colour
 * adjustment, Gaussian blur and export to file bytes. The helpers in the anonymous namespace build
 * synthetic inputs, so a pixel read back from a result shows where it came from. changedArea turns
 * a before-and-after pair into the rectangle a change touched. Tests share no state: each calls
 * the functions directly and checks sizes, single pixels or changed areas.
 */
#include "features/image_tools/domain/imagecaptions.h"
#include "features/image_tools/domain/imageexport.h"
#include "features/image_tools/domain/imageoperations.h"
#include "features/image_tools/domain/photoadjust.h"

#include "pictures/imagecodec.h"
#include "support/imagefixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// Every pixel a colour of its own: red is x, green is y (both below 256).
QImage coordinateImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 128));
    return image;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The smallest rectangle holding every pixel that differs between a and b.
QRect changedArea(const QImage &a, const QImage &b)
{
    // A default QRect is null, and uniting it with a 1×1 rectangle yields that rectangle, so the
    // first differing pixel starts the area. Identical images give an empty rectangle. The loops
    // walk a's size, so b must be at least as large.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

// Only the longer side is capped, so a 6001×1000 picture loses one column and keeps its height.
// Bytes that are no picture give an empty optional rather than an empty image.
TEST(ImageOperations, DecodeCapsTheLongerSideAt6000AndRefusesNonPictures)
{
    const QByteArray jpeg = encodedImage(halvesImage({6001, 1000}, Qt::red, Qt::blue), "jpeg", 80);
    const std::optional<QImage> image = decodeToUi(jpeg).result();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(6000, 1000));
    EXPECT_FALSE(decodeToUi("no picture at all").result());
    // With a cap of 10 the 50×20 picture scales by 10 / 50, so its 20 rows become 4.
    EXPECT_EQ(_decodePixels({encodedImage(filled({50, 20}, Qt::red), "png"), 10})->size(), QSize(10, 4));
}

TEST(ImageOperations, PreviewAndResizeSizes)
{
    struct Case {
        QImage result;
        QSize expected;
        const char *why;
    };
    const QImage at1100 = filled({1100, 500}, Qt::red);
    // The downscale cap is 1100 on the longer side. resizeTo keeps the height it is given and
    // holds the width between 1 and 16000.
    const Case cases[] = {
        {downscale(at1100), {1100, 500}, "exactly 1100: unchanged"},
        {downscale(filled({500, 1101}, Qt::red)), {500, 1100}, "1101: to 1100, 500 x 1100 / 1101 = 499.55 rounds to 500"},
        {resizeTo(at1100, 0, 10), {1, 10}, "width 0 becomes 1"},
        {resizeTo(filled({10, 10}, Qt::red), 20000, 3), {16000, 3}, "20000 becomes 16000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.result.size(), c.expected);
    }
    EXPECT_EQ(downscale(at1100).cacheKey(), at1100.cacheKey()) << "the same image, not a copy";
    // Shrinking averages: a fine black and white check becomes even grey.
    QImage check(40, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            check.setPixel(x, y, (x + y) % 2 ? 0xffffffff : 0xff000000);
    // Each pixel of the 4×4 result stands for a 10×10 block of the check, half black and half
    // white, so its mean is 127.5. The tolerance of 8 lets the resampling filter reach over block
    // edges.
    EXPECT_TRUE(nearColour(resizeTo(check, 4, 4).pixel(1, 2), QColor(128, 128, 128), 8));
}

TEST(ImageOperations, CropMarginsAndRatioMargins)
{
    const QImage source = coordinateImage({100, 60});
    const QImage middle = cropMargins(source, 0, 0.45, 0.45, 0);
    EXPECT_EQ(middle.size(), QSize(10, 60));
    EXPECT_EQ(qRed(middle.pixel(0, 0)), 45) << "starts at x 45";
    EXPECT_EQ(qGreen(middle.pixel(0, 59)), 59);
    // Traced: 0.1 of 100 columns is cut on the left and 0.25 of 60 rows above, so the corner is
    // source (10, 15). With 0.5 of 60 also cut below, 60 − 15 − 30 = 15 rows remain, and 100 − 10
    // = 90 columns. The fourth fraction is thus the top margin and the first the bottom one.
    const QImage cornered = cropMargins(source, 0.5, 0.1, 0, 0.25);
    EXPECT_EQ(cornered.size(), QSize(90, 15));
    EXPECT_EQ(cornered.pixel(0, 0), source.pixel(10, 15));
    // Margins that meet or overlap still leave one pixel of width or height rather than an empty
    // image.
    EXPECT_EQ(cropMargins(source, 0, 0.5, 0.5, 0).size(), QSize(1, 60)) << "margins taking the whole width";
    EXPECT_EQ(cropMargins(source, 0.7, 0, 0, 0.7).size(), QSize(100, 1)) << "margins over the whole height";

    // A 16:9 crop of a square keeps 1000 × 9 / 16 = 562.5 rows and removes 437.5, split above and
    // below: 218.75 / 1000 = 0.21875 each.
    const CropMargins square = ratioMargins(1000, 1000, 16, 9);
    EXPECT_DOUBLE_EQ(square.top, 0.21875);
    EXPECT_DOUBLE_EQ(square.bottom, 0.21875);
    EXPECT_DOUBLE_EQ(square.left, 0);
    EXPECT_DOUBLE_EQ(square.right, 0);
    const CropMargins portrait = ratioMargins(900, 1600, 16, 9);
    // EXPECT_NEAR rather than exact equality, because 900 / 1600 and 9 / 16 are compared through
    // floating-point arithmetic.
    for (double margin : {portrait.top, portrait.bottom, portrait.left, portrait.right})
        EXPECT_NEAR(margin, 0, 1e-12) << "the ratio turns to 9:16 and fits exactly";
    // A 1:1 crop of 1000×500 keeps the 500 rows and 500 of the 1000 columns, so a quarter goes on
    // each side.
    const CropMargins wide = ratioMargins(1000, 500, 1, 1);
    EXPECT_DOUBLE_EQ(wide.left, 0.25) << "too tall a crop: the height is kept";
    EXPECT_DOUBLE_EQ(wide.top, 0);
    EXPECT_DOUBLE_EQ(ratioMargins(100, 100, 0, 9).top, 0) << "no ratio, no crop";
}

TEST(ImageOperations, RotateAndFlip)
{
    const QImage source = coordinateImage({30, 20});
    // The fourth argument counts quarter turns, positive clockwise, and the fifth is an angle in
    // degrees. A quarter turn swaps 30×20 to 20×30.
    const QImage turned = rotateFlip(source, false, false, 1, 0);
    ASSERT_EQ(turned.size(), QSize(20, 30));
    EXPECT_EQ(turned.pixel(19, 0), source.pixel(0, 0)) << "a clockwise quarter: top-left goes top-right";
    // A clockwise quarter of a W×H picture sends (x, y) to (H − 1 − y, x): the bottom-right (29,
    // 19) lands at (0, 29).
    EXPECT_EQ(turned.pixel(0, 29), source.pixel(29, 19));
    EXPECT_EQ(rotateFlip(coordinateImage({300, 200}), false, false, 1, 0).size(), QSize(200, 300));
    // A negative count turns the other way: top-left goes to bottom-left, (0, 0) to (0, 29).
    EXPECT_EQ(rotateFlip(source, false, false, -1, 0).pixel(0, 29), source.pixel(0, 0));

    const QImage mirrored = rotateFlip(source, true, false, 0, 0);
    EXPECT_EQ(mirrored.size(), source.size());
    EXPECT_EQ(mirrored.pixel(29, 5), source.pixel(0, 5));
    const QImage mirroredThenTurned = rotateFlip(source, true, false, 1, 0);
    // The mirror sends (0, 0) to (29, 0) first, and the turn then sends (29, 0) to (19, 29).
    // Turning first and mirroring in the 20-wide frame would end at (0, 0) instead.
    EXPECT_EQ(mirroredThenTurned.pixel(19, 29), source.pixel(0, 0)) << "mirrored in its own frame, then turned";

    const QImage tilted = rotateFlip(filled({100, 100}, Qt::blue), false, false, 0, 45);
    // The bounding box of a 100×100 square at 45 degrees is 100 × √2 = 141.4 wide, which the
    // result rounds up to 142 a side. The centre (71, 71) stays inside the blue square.
    ASSERT_EQ(tilted.size(), QSize(142, 142));
    EXPECT_EQ(qAlpha(tilted.pixel(0, 0)), 0) << "uncovered corners stay transparent";
    EXPECT_EQ(qAlpha(tilted.pixel(141, 141)), 0);
    EXPECT_EQ(tilted.pixel(71, 71), QColor(Qt::blue).rgba());
}

TEST(ImageOperations, TextOverlaysDrawWhereAskedAndBlankTextLeavesThePicture)
{
    const QImage source = filled({400, 300}, QColor(40, 90, 160));
    // Text that is only whitespace, or empty even when tiled, returns a picture equal to the
    // source.
    EXPECT_EQ(watermark(source, Qt::red, WatermarkPos::center, QStringLiteral("  \n "), false, 1, 0.1), source);
    EXPECT_EQ(watermark(source, Qt::red, WatermarkPos::center, QString(), true, 1, 0.1), source);
    EXPECT_EQ(meme(source, QStringLiteral(" "), QString()), source);

    struct Case {
        WatermarkPos position;
        QRect within;
        const char *why;
    };
    // Each placement must keep every changed pixel inside a 200×150 box, a quarter of the 400×300
    // picture, at the matching corner or in the middle.
    const Case cases[] = {
        {WatermarkPos::topLeft, {0, 0, 200, 150}, "top left"},
        {WatermarkPos::bottomRight, {200, 150, 200, 150}, "bottom right"},
        {WatermarkPos::center, {100, 75, 200, 150}, "centre"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QImage marked = watermark(source, Qt::yellow, c.position, QStringLiteral("Zuvo"), false, 0.8, 0.08);
        const QRect area = changedArea(source, marked);
        EXPECT_FALSE(area.isEmpty());
        EXPECT_TRUE(c.within.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x"
                                             << area.height();
    }
    // Tiling does not stay at its corner: even with topLeft the changes reach past 380 of 400
    // columns and 280 of 300 rows.
    const QImage tiled = watermark(source, Qt::yellow, WatermarkPos::topLeft, QStringLiteral("Zuvo"), true, 1, 0.05);
    const QRect tiledArea = changedArea(source, tiled);
    EXPECT_GT(tiledArea.width(), 380) << "tiles cover the whole picture";
    EXPECT_GT(tiledArea.height(), 280);

    // meme takes the bottom caption second and the top caption third, as these checks and the last
    // line of the test show.
    const QImage captioned = meme(source, QString(), QStringLiteral("top text"));
    const QRect captionArea = changedArea(source, captioned);
    EXPECT_LT(captionArea.bottom(), 150) << "only a top caption";
    bool white = false;
    bool black = false;
    // Pure white and pure black must both appear inside the changed area, for the filled letters
    // and their outline.
    for (int y = captionArea.top(); y <= captionArea.bottom(); ++y) {
        for (int x = captionArea.left(); x <= captionArea.right(); ++x) {
            white |= captioned.pixel(x, y) == 0xffffffff;
            black |= captioned.pixel(x, y) == 0xff000000;
        }
    }
    EXPECT_TRUE(white && black) << "white letters with a black outline";
    EXPECT_GT(changedArea(source, meme(source, QStringLiteral("bottom"), QString())).top(), 150);
}

TEST(ImageOperations, PixelateBlocksOnlyItsZones)
{
    const QImage source = coordinateImage({100, 80});
    EXPECT_EQ(pixelate(source, {}, 0.1).cacheKey(), source.cacheKey()) << "no zones: the very same image";
    // The zone is 0.009 × 100 = 0.9 pixels wide, so it is skipped and the result equals the
    // source.
    EXPECT_EQ(pixelate(source, {{0.5, 0.1, 0.509, 0.9}}, 0.1), source) << "a zone under 2 pixels wide";

    // Zones are fractions in left, top, right, bottom order. On 100×80 the first spans x 20 to 60
    // and y 20 to 60, and the second has no width and adds nothing. The block size 0.1 of the
    // 100-pixel width gives the 10-pixel blocks checked below.
    const QImage blocked = pixelate(source, {{0.2, 0.25, 0.6, 0.75}, {0.0, 0.0, 0.0, 1.0}}, 0.1);
    EXPECT_EQ(changedArea(source, blocked), QRect(20, 20, 40, 40));
    // Blocks of 10 pixels: one colour inside a block, another in the next.
    EXPECT_EQ(blocked.pixel(20, 20), blocked.pixel(29, 29));
    EXPECT_NE(blocked.pixel(29, 29), blocked.pixel(30, 29));
}

TEST(ImageOperations, PhotoAdjustments)
{
    QImage source = coordinateImage({64, 48});
    // One half-transparent pixel, stored premultiplied, lets the test check that filters keep
    // alpha.
    source.setPixel(5, 5, qPremultiply(qRgba(200, 100, 50, 128)));
    // Blur, brightness and contrast follow the filter, as the traces below show. The values 0, 0,
    // 1, 1 change nothing.
    EXPECT_EQ(photoEdit(source, PhotoFilter::none, 0, 0, 1, 1), source) << "identity leaves colours alone";

    const QImage grey = photoEdit(source, PhotoFilter::bw, 0, 0, 1, 1);
    const QRgb g = grey.pixel(40, 20);
    EXPECT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
    EXPECT_EQ(qAlpha(grey.pixel(5, 5)), 128) << "alpha is kept";
    // Luminance of (40, 20, 128): 0.2126 x 40 + 0.7152 x 20 + 0.0722 x 128 = 32.05.
    EXPECT_EQ(qRed(g), 32);

    const QImage bright = photoEdit(filled({4, 4}, QColor(100, 100, 100)), PhotoFilter::none, 0, 0.1, 2, 1);
    // 2 x 100 + (1 - 2) / 2 x 255 + 0.1 x 255 = 98: contrast about the middle grey, then brightness.
    EXPECT_EQ(qRed(bright.pixel(0, 0)), 98);
    // 255 plus 0.5 × 255 passes 255 and is clamped.
    EXPECT_EQ(qRed(photoEdit(filled({4, 4}, Qt::white), PhotoFilter::none, 0, 0.5, 1, 1).pixel(0, 0)), 255)
        << "clamped";
    const QRgb sepia = photoEdit(filled({4, 4}, QColor(100, 100, 100)), PhotoFilter::sepia, 0, 0, 1, 1).pixel(0, 0);
    EXPECT_EQ(QColor(sepia), QColor(135, 120, 94));

    // On a 1000-pixel-wide picture with a sharp edge: sigma 0.4 leaves it, 0.6 blurs.
    const QImage edge = halvesImage({1000, 4}, Qt::black, Qt::white).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The blur argument is scaled by the 1000-pixel width: 0.0004 becomes sigma 0.4.
    EXPECT_EQ(photoEdit(edge, PhotoFilter::none, 0.0004, 0, 1, 1), edge);
    const QImage blurred = photoEdit(edge, PhotoFilter::none, 0.0006, 0, 1, 1);
    EXPECT_GT(qRed(blurred.pixel(499, 2)), 0);
    EXPECT_LT(qRed(blurred.pixel(500, 2)), 255);
}

TEST(ImageOperations, BlurFollowsAGaussian)
{
    // One white pixel on black, blurred by sigma 5: the profile of a Gaussian.
    QImage dot = filled({201, 1}, Qt::black);
    dot.setPixel(100, 0, 0xffffffff);
    const QImage blurred = gaussianBlur(dot, 5);
    // Summing the row checks that the kernel weights add to one: 255 goes in and about 255 comes
    // out. The allowance of 12 covers each pixel being rounded to a whole value.
    double total = 0;
    for (int x = 0; x < 201; ++x)
        total += qRed(blurred.pixel(x, 0));
    EXPECT_NEAR(total, 255, 12) << "brightness is kept";
    // The continuous Gaussian with sigma 5, scaled to 255: at d = 0 it is 255 / 12.53 = 20.3, and
    // at d = 5 it is 20.3 × e^−0.5 = 12.3.
    const auto gauss = [](double d) { return 255 / (std::sqrt(2 * M_PI) * 5) * std::exp(-d * d / 50); };
    // Equal values at +d and −d show that the kernel is centred on the dot.
    for (int d : {0, 3, 5, 10}) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(qRed(blurred.pixel(100 + d, 0)), gauss(d), 2.5);
        EXPECT_EQ(blurred.pixel(100 + d, 0), blurred.pixel(100 - d, 0));
    }
    // A transparent neighbour does not darken an opaque red edge.
    QImage half(40, 40, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    QPainter(&half).fillRect(0, 0, 20, 40, Qt::red);
    // Column 20 is the first transparent one. Blurring gives it some alpha from the red side, and
    // once unpremultiplied its red is full, so the transparent pixels lowered alpha but mixed in
    // no black.
    const QRgb soft = gaussianBlur(half, 3).pixel(20, 20);
    EXPECT_GT(qAlpha(soft), 0);
    EXPECT_EQ(qRed(qUnpremultiply(soft)), 255);
}

TEST(ImageExport, FormatsQualitiesAndTheWebpFallback)
{
    QImage translucent = filled({8, 8}, Qt::transparent);
    translucent.setPixel(3, 3, qPremultiply(qRgba(255, 0, 0, 128)));
    const ExportResult png = exportImage(translucent, ExportFormat::png, 90);
    EXPECT_EQ(png.extension, "png");
    EXPECT_FALSE(png.fellBack);
    // Converted to ARGB32 so pixel() returns straight, not premultiplied, values for comparison.
    const QImage back = decodeImage(png.bytes)->convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(3, 3), qRgba(255, 0, 0, 128)) << "straight alpha in the file: no darkening";
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);

    const QImage tilted = rotateFlip(filled({100, 100}, Qt::blue), false, false, 0, 45);
    const ExportResult jpg = exportImage(tilted, ExportFormat::jpg, 90);
    EXPECT_EQ(jpg.extension, "jpg");
    // JPEG holds no alpha, so the tilted square's transparent corners are flattened onto white.
    EXPECT_TRUE(nearColour(decodeImage(jpg.bytes)->pixel(1, 1), Qt::white, 4)) << "corners on white";

    struct Quality {
        int asked;
        int used;
    };
    const QImage photo = coordinateImage({64, 64});
    // Quality is clamped to 1..100: 0 is written as 1, 150 as 100, and 40 as given. The bytes must
    // equal encoding an opaque RGB32 copy of the picture at the clamped quality.
    for (const Quality q : {Quality{0, 1}, Quality{150, 100}, Quality{40, 40}}) {
        SCOPED_TRACE(q.asked);
        QImage flat = photo.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(exportImage(photo, ExportFormat::jpg, q.asked).bytes, encodedImage(flat, "jpeg", q.used));
    }

    const ExportResult webp = exportImage(translucent, ExportFormat::webp, 80);
    EXPECT_EQ(webp.extension, "webp");
    EXPECT_FALSE(webp.fellBack);
    // A WebP file is a RIFF container: "RIFF" at byte 0, then a 4-byte size, then "WEBP" at byte
    // 8.
    EXPECT_TRUE(webp.bytes.startsWith("RIFF") && webp.bytes.mid(8, 4) == "WEBP");

    // An encoder that returns no bytes and one that throws both lead to the PNG fallback, flagged
    // by fellBack.
    const WebpEncoder failing[] = {
        [](const QImage &, int) { return QByteArray(); },
        [](const QImage &, int) -> QByteArray { throw std::runtime_error("no encoder"); },
    };
    for (const WebpEncoder &encoder : failing) {
        const ExportResult fallback = exportImage(translucent, ExportFormat::webp, 80, encoder);
        EXPECT_EQ(fallback.extension, "png");
        EXPECT_TRUE(fallback.fellBack);
        EXPECT_TRUE(fallback.bytes.startsWith("\x89PNG"));
    }
    EXPECT_EQ(label(ExportFormat::webp), "WebP");
    EXPECT_EQ(fileExtension(ExportFormat::jpg), "jpg");
}
