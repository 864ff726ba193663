/*
 * Tests page rendering. renderPageBgra draws one page into raw BGRA bytes and reports the page's
 * point and pixel sizes. renderPdfPages encodes a list of pages as JPEG or PNG, with options for
 * progress, cancellation, cap reports and JPEG quality. Background overloads without a context
 * return futures. Helpers read an encoded image's size from its header and sample a render at a
 * user-space point. Several tests end by checking that EngineDocument::liveCount() is 0, so no
 * engine document stays open after errors or cancellation.
 */
#include "features/pdf_tools/domain/pagerendering.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

PdfSource squarePage(double side) { return source(fixtures::pages({{side, side}})); }

// Only the image header is read, so checking an 8000 x 8000 result never decodes its pixels.
QSize encodedSize(const QByteArray &image)
{
    QBuffer buffer;
    buffer.setData(image);
    QImageReader reader(&buffer);
    return reader.size(); // reads the header only
}

// The pixel at a point of a page's unrotated user space on a render with no rotation.
QRgb pixelAt(const RenderedPage &page, double x, double y)
{
    // x maps proportionally to a pixel column. y is flipped because user space starts at the lower
    // left while rows run top-down. For example, an 841.89 pt page rendered at 842 px puts y = 650
    // at row int(191.89 / 841.89 * 842) = 191.
    const int px = int(x / page.widthPt * page.widthPx);
    const int py = int((page.heightPt - y) / page.heightPt * page.heightPx);
    // Pixels are packed row-major at 4 bytes each, with no row padding; the size check further
    // down relies on the same layout.
    const auto *bgra = reinterpret_cast<const uchar *>(page.pixels.constData())
                       + (qsizetype(py) * page.widthPx + px) * 4;
    // Bytes are stored B, G, R, A, so they are reversed into qRgba's R, G, B, A order.
    return qRgba(bgra[2], bgra[1], bgra[0], bgra[3]);
}

} // namespace

TEST(PageRendering, PixelSizesFollowTheScaleAndTheCaps)
{
    // Pixel sides are rounded to nearest. An A4 width of 595.28 pt at scale 2 is 1190.56 and
    // becomes 1191; 100 pt at scale 0.001 is 0.1, which would round to 0 but is raised to the
    // 1-pixel minimum.
    struct {
        const char *why;
        PdfSource source;
        double scale;
        QSize bgra;    // renderPageBgra: each side clamped to 12000
        QSize encoded; // renderPdfPages: longest side capped at 8000
        bool capped;   // and it says so
    } cases[] = {
        {"A4 at scale 2, halves rounded up", source(fixtures::simple(1)), 2, {1191, 1684}, {1191, 1684}, false},
        {"4000 pt square at scale 2: just the cap", squarePage(4000), 2, {8000, 8000}, {8000, 8000}, false},
        {"5000 pt square at scale 2", squarePage(5000), 2, {10000, 10000}, {8000, 8000}, true},
        {"10000 pt square at scale 2", squarePage(10000), 2, {12000, 12000}, {8000, 8000}, true},
        {"a tiny scale still gives one pixel", squarePage(100), 0.001, {1, 1}, {1, 1}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const RenderedPage page = renderPageBgra(ctx(), c.source, 1, c.scale);
        EXPECT_EQ(QSize(page.widthPx, page.heightPx), c.bgra);
        EXPECT_EQ(page.pixels.size(), qsizetype(page.widthPx) * page.heightPx * 4);
        QList<std::pair<int, int>> capped;
        RenderPagesOptions options;
        // onCapped receives the position in the requested list and then the page number, so a
        // capped first entry for page 1 reports {0, 1}.
        options.onCapped = [&](int index, int page) { capped.append({index, page}); };
        const QList<QByteArray> images =
            renderPdfPages(ctx(), c.source, {1}, PageImageFormat::jpg, c.scale, options);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(encodedSize(images[0]), c.encoded);
        using Capped = QList<std::pair<int, int>>;
        // A render exactly at the 8000 cap (4000 pt at scale 2) is not reported; only a render
        // that had to shrink is reported.
        EXPECT_EQ(capped, c.capped ? Capped({{0, 1}}) : Capped());
    }
}

TEST(PageRendering, DrawsRotationAnnotationsAndFormFieldsOnWhite)
{
    const PdfSource mixed = source(fixtures::mixed());

    const RenderedPage first = renderPageBgra(ctx(), mixed, 1, 1);
    EXPECT_NEAR(first.widthPt, 595.28, 0.01);
    EXPECT_EQ(pixelAt(first, 50, 50), qRgba(0, 0, 0, 255));            // the corner square
    EXPECT_EQ(pixelAt(first, 350, 650), qRgba(255, 0, 0, 255));         // the square annotation
    EXPECT_EQ(pixelAt(first, 500, 400), qRgba(255, 255, 255, 255));     // opaque white elsewhere

    // /Rotate 90 turns the page clockwise: the lower-left square ends up top left.
    const RenderedPage turned = renderPageBgra(ctx(), mixed, 2, 0.5);
    // The page's sides swap under /Rotate 90: at scale 0.5 the 396 px width is half of the
    // unrotated 792 pt height.
    EXPECT_EQ(QSize(turned.widthPx, turned.heightPx), QSize(396, 306));
    // Reads only the first byte of a pixel, which is blue; black gives 0 and white gives 255.
    auto at = [&](int x, int y) {
        return reinterpret_cast<const uchar *>(turned.pixels.constData())[(y * turned.widthPx + x) * 4];
    };
    EXPECT_EQ(at(5, 5), 0);
    EXPECT_EQ(at(5, turned.heightPx - 5), 255);

    const RenderedPage form = renderPageBgra(ctx(), mixed, 3, 1);
    EXPECT_EQ(pixelAt(form, 175, 125), qRgba(0, 0, 255, 255)); // the field's appearance

    // Away from the square, a page is all 255: white and opaque.
    const RenderedPage plain = renderPageBgra(ctx(), source(fixtures::simple(1)), 1, 0.5);
    // Every byte of the top half is 255, so alpha is opaque as well as the colour channels being
    // white.
    const qsizetype topHalf = qsizetype(plain.widthPx) * (plain.heightPx / 2) * 4;
    EXPECT_EQ(plain.pixels.left(topHalf), QByteArray(topHalf, char(255)));
}

TEST(PageRendering, PagesComeInTheirOrderWithProgress)
{
    const PdfSource mixed = source(fixtures::mixed());
    std::vector<std::pair<int, int>> progress;
    RenderPagesOptions options;
    options.onProgress = [&](int done, int total) { progress.emplace_back(done, total); };
    const QList<QByteArray> images =
        renderPdfPages(ctx(), mixed, {3, 1, 3}, PageImageFormat::png, 1, options);
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(encodedSize(images[0]), QSize(300, 200));
    EXPECT_EQ(encodedSize(images[1]), QSize(595, 842));
    EXPECT_EQ(images[2], images[0]);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    // PNG keeps an (opaque) alpha channel.
    const QImage png = QImage::fromData(images[0], "PNG");
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_EQ(qAlpha(png.pixel(150, 100)), 255);
}

TEST(PageRendering, CancellingStopsAtAPageBoundaryAndReleasesTheDocument)
{
    const PdfSource doc = source(fixtures::simple(3));
    int asked = 0;
    RenderPagesOptions options;
    // The counter makes the first check return false and the second return true, so exactly one
    // page is rendered before the loop stops at a page boundary.
    options.isCancelled = [&] { return ++asked > 1; };
    EXPECT_EQ(renderPdfPages(ctx(), doc, {1, 2, 3}, PageImageFormat::jpg, 0.5, options).size(), 1);

    options.isCancelled = [] { return true; };
    EXPECT_TRUE(renderPdfPages(ctx(), doc, {1, 2, 3}, PageImageFormat::jpg, 0.5, options).isEmpty());
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageRendering, ErrorsReachTheCallerAfterTheDocumentIsReleased)
{
    const PdfSource doc = source(fixtures::simple(5));
    // A bad page in the list fails the whole call with the same message rather than returning the
    // pages before it.
    for (auto call : {+[](const PdfSource &s) { renderPageBgra(ctx(), s, 7, 1); },
                      +[](const PdfSource &s) {
                          renderPdfPages(ctx(), s, {1, 7}, PageImageFormat::png, 0.2);
                      }}) {
        try {
            call(doc);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "Page 7 outside 1..5");
        }
    }
    EXPECT_THROW(renderPageBgra(ctx(), doc, 0, 1), std::out_of_range);
    // A scale of 0 or NaN is rejected as invalid_argument, while a bad page number is
    // out_of_range.
    EXPECT_THROW(renderPageBgra(ctx(), doc, 1, 0), std::invalid_argument);
    EXPECT_THROW(renderPageBgra(ctx(), doc, 1, std::nan("")), std::invalid_argument);

    RenderPagesOptions options;
    // An exception thrown by a callback reaches the caller with its own type, not wrapped.
    options.onProgress = [](int, int) { throw std::runtime_error("callback failed"); };
    EXPECT_THROW(renderPdfPages(ctx(), doc, {1}, PageImageFormat::png, 0.2, options),
                 std::runtime_error);

    try {
        renderPageBgra(ctx(), source(fixtures::textFile()), 1, 1);
        ADD_FAILURE() << "no exception";
    } catch (const PdfToolException &e) {
        EXPECT_EQ(e.failure(), PdfToolFailure::unreadable);
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(PageRendering, JpegQualityAppliesToJpegOnly)
{
    const PdfSource doc = source(fixtures::mixed());
    auto render = [&](PageImageFormat format, int quality) {
        RenderPagesOptions options;
        options.jpgQuality = quality;
        return renderPdfPages(ctx(), doc, {1}, format, 1, options).first();
    };
    // PNG output is byte-identical whatever jpgQuality holds; only JPEG output depends on it.
    EXPECT_EQ(render(PageImageFormat::png, 10), render(PageImageFormat::png, 100));
    const QByteArray low = render(PageImageFormat::jpg, 10);
    const QByteArray high = render(PageImageFormat::jpg, 100);
    EXPECT_LT(low.size(), high.size());
    EXPECT_TRUE(low.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(fileExtension(PageImageFormat::jpg), QStringLiteral("jpg"));
    EXPECT_EQ(toString(PageImageFormat::png), QStringLiteral("PageImageFormat.png"));
}

TEST(PageRendering, BackgroundFormsKeepTheExceptionType)
{
    const PdfSource doc = source(fixtures::simple(2));
    // The context-free overloads return futures. 595.28 pt at scale 0.5 is 297.64, which rounds to
    // 298.
    EXPECT_EQ(renderPageBgra(doc, 2, 0.5).result().widthPx, 298);
    EXPECT_EQ(renderPdfPages(doc, {2, 1}, PageImageFormat::png, 0.2).result().size(), 2);
    auto failing = renderPdfPages(source(fixtures::textFile()), {1}, PageImageFormat::png, 1);
    // The future rethrows PdfToolException itself from waitForFinished, not a generic error.
    EXPECT_THROW(failing.waitForFinished(), PdfToolException);
}

// The floor is what lets compression skip drawing a page, so it must never
// be above a real JPEG of that size, whatever the picture and quality; and
// it must be near a blank page's, or it would skip nothing.
TEST(PageRendering, JpegSizeFloorIsBelowEveryJpegAndNearABlankOne)
{
    const auto encoded = [](const QImage &image, int quality) {
        // Format_ARGB32 keeps each pixel as 0xAARRGGBB, so on a little-endian host its bytes run
        // B, G, R, A. Its rows are whole multiples of 4 bytes, so sizeInBytes is exactly width *
        // height * 4.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        _EncodeArgs args;
        args.pixels = QByteArray(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes());
        args.width = argb.width();
        args.height = argb.height();
        args.format = PageImageFormat::jpg;
        args.jpgQuality = quality;
        return qint64(_encodeBgra(args).size());
    };
    const auto filled = [](QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    // The pattern is deterministic and compresses poorly, so it is checked only against the lower
    // bound, not for nearness.
    QImage noise(333, 217, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    struct Case {
        const char *why;
        QImage image;
        bool blank;
    };
    const Case cases[] = {
        {"a white A4 page at scale 2", filled({1191, 1684}, Qt::white), true},
        {"black, odd sides", filled({17, 33}, Qt::black), true},
        {"one pixel", filled({1, 1}, Qt::red), true},
        {"noise", noise, false},
    };
    for (const Case &c : cases) {
        // The floor depends only on width and height, so one value must hold for every quality
        // tried below.
        const qint64 floor = _jpegSizeFloor(c.image.width(), c.image.height());
        for (const int quality : {0, 50, 85, 100}) {
            const qint64 real = encoded(c.image, quality);
            EXPECT_LE(floor, real) << c.why << " at quality " << quality;
            // The headers (tables, frame) take some 600 bytes more.
            if (c.blank) {
                // For blank images the slack is 1024 bytes plus 2% of the real size; for example,
                // a 20000-byte JPEG may exceed the floor by at most 1423 bytes.
                EXPECT_LT(real - floor, 1024 + real / 50) << c.why << " at quality " << quality;
            }
        }
    }
    // A zero-width image gives a floor of 0 rather than a header-sized minimum.
    EXPECT_EQ(_jpegSizeFloor(0, 10), 0);
}
