/*
 * Tests the stamping domain. It covers formatting and placing page numbers, placing watermark
 * copies, and painting both onto a QPainter. It also covers stampPages, which calls a painter
 * callback for the chosen pages and writes the result, and cropPages, which trims pages by
 * fractional margins. Painter calls are collected under a mutex and sorted by page before
 * comparing, so the tests don't depend on call order. Outputs are checked with qpdf, text
 * extraction, page sizes and renders at one pixel per point. Most tests end by asserting that no
 * engine documents are left open.
 */
#include "features/pdf_tools/domain/stamping.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/pageinspection.h"
#include "support/fixtures.h"
#include "support/pagefixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

using Progress = std::vector<std::pair<int, int>>;

// The page at 1 pixel per point, to look at what an output page shows.
QImage pageImage(const QByteArray &pdf, int page)
{
    // Renders the 1-based page at scale 1, then copies the pixels, because a QImage built over
    // external data only wraps the buffer, and that buffer goes away with `rendered`.
    const RenderedPage rendered = renderPageBgra(ctx(), source(pdf), page, 1);
    return QImage(reinterpret_cast<const uchar *>(rendered.pixels.constData()), rendered.widthPx,
                  rendered.heightPx, QImage::Format_ARGB32)
        .copy();
}

// Dark means a grey value under 80: the black fixture square counts, and white paper does not.
bool dark(const QImage &image, QPointF at) { return qGray(image.pixel(at.toPoint())) < 80; }

// One painter callback invocation: the canvas size in pixels, the page number and the page total.
// The defaulted == lets whole vectors of calls be compared.
struct Call {
    QSizeF size;
    int page;
    int total;
    bool operator==(const Call &) const = default;
};

} // namespace

TEST(Stamping, PageNumberTexts)
{
    struct {
        int n, total;
        NumberStyle style;
        const char *prefix, *expected;
    } cases[] = {
        {3, 12, NumberStyle::nOfTotal, "anything", "3 / 12"},
        {3, 12, NumberStyle::pageN, "Page", "Page 3"},
        {3, 12, NumberStyle::plain, "Page", "3"},
        {10, 10, NumberStyle::pageN, "Página", "Página 10"},
    };
    // nOfTotal ignores the prefix, pageN puts the prefix before the number, and plain gives the
    // number alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatPageNumber(c.n, c.total, c.style, QString::fromUtf8(c.prefix)),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(toString(NumberStyle::pageN), QStringLiteral("NumberStyle.pageN"));
    EXPECT_EQ(toString(NumberPosition::bottomCenter), QStringLiteral("NumberPosition.bottomCenter"));
}

TEST(Stamping, PageNumberPlaces)
{
    const QSizeF page(1000, 2000);
    const QSizeF text(50, 30);
    struct {
        NumberPosition position;
        QPointF expected;
    } cases[] = {
        {NumberPosition::topLeft, {60, 80}},
        {NumberPosition::topCenter, {475, 80}},
        {NumberPosition::topRight, {890, 80}},
        {NumberPosition::bottomLeft, {60, 1890}},
        {NumberPosition::bottomCenter, {475, 1890}},
        {NumberPosition::bottomRight, {890, 1890}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.position).toStdString());
        // For a 1000 x 2000 page and 50 x 30 text: left x is 60, centre x is (1000 − 50) / 2 =
        // 475, right x is 1000 − 60 − 50 = 890, top y is 80, and bottom y is 2000 − 80 − 30 =
        // 1890.
        const QPointF at = _pageNumberOrigin(page, c.position, text);
        EXPECT_DOUBLE_EQ(at.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(at.y(), c.expected.y());
    }
}

TEST(Stamping, WatermarkPlaces)
{
    // On a 1000 x 1000 page with 200 x 50 text, rows are 160 apart from y 0 to 1120. Even rows sit
    // at x 0 to 1200 in steps of 300, and odd rows are shifted by 150. The copies therefore reach
    // past every edge of the page.
    const QList<QPointF> tiled = _watermarkCentres({1000, 1000}, {200, 50}, true);
    QList<QPointF> expected;
    for (int row = 0; row < 8; ++row) { // y = 0, 160, ..., 1120
        const QList<double> xs = row % 2 ? QList<double>{150, 450, 750, 1050}
                                         : QList<double>{0, 300, 600, 900, 1200};
        for (double x : xs)
            expected.append(QPointF(x, row * 160.0));
    }
    EXPECT_EQ(tiled, expected);
    // Untiled, there is exactly one copy, at the page centre.
    EXPECT_EQ(_watermarkCentres({1000, 600}, {200, 50}, false), QList<QPointF>{QPointF(500, 300)});
    // A text without size would tile for ever.
    EXPECT_TRUE(_watermarkCentres({1000, 1000}, {0, 50}, true).isEmpty());
    // A zero text height also gives no copies.
    EXPECT_TRUE(_watermarkCentres({1000, 1000}, {200, 0}, true).isEmpty());
}

TEST(Stamping, PaintersDrawWhereTheyShould)
{
    QImage canvasImage(1000, 1000, QImage::Format_RGB32);
    // Returns true as soon as any pixel of the inclusive rect is darker than grey 200, so only
    // real ink counts, not a faint tint.
    const auto inkIn = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(canvasImage.pixel(x, y)) < 200)
                    return true;
        return false;
    };
    canvasImage.fill(Qt::white);
    {
        QPainter canvas(&canvasImage);
        paintPageNumber(canvas, {1000, 1000}, NumberPosition::bottomRight, QStringLiteral("7"), 0.05);
    }
    // The number must land near the bottom-right corner, with nothing drawn in the top 850 rows.
    EXPECT_TRUE(inkIn({880, 900, 60, 60}));  // right margin 60, bottom margin 40
    EXPECT_FALSE(inkIn({0, 0, 1000, 850}));

    // An empty or whitespace-only watermark must paint nothing anywhere.
    for (const QString &blank : {QString(), QStringLiteral("  \n")}) {
        canvasImage.fill(Qt::white);
        QPainter canvas(&canvasImage);
        paintWatermark(canvas, {1000, 1000}, true, blank, true, 1, 0.1);
        // Painting is ended before the pixels are read, because this painter is not closed by a
        // scope.
        canvas.end();
        EXPECT_FALSE(inkIn({0, 0, 1000, 1000}));
    }
    // Any pixel that is not pure white counts, so even the faintest copy is found.
    const auto touchedRow = [&](int y) {
        for (int x = 0; x < 1000; ++x)
            if (canvasImage.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        return false;
    };
    // One copy at the centre; opacity 0 is raised to 0.02: faint but there.
    for (const double opacity : {1.0, 0.0}) {
        SCOPED_TRACE(opacity);
        canvasImage.fill(Qt::white);
        {
            QPainter canvas(&canvasImage);
            paintWatermark(canvas, {1000, 1000}, false, QStringLiteral("DRAFT"), false, opacity, 0.1);
        }
        EXPECT_TRUE(touchedRow(500));
        EXPECT_FALSE(touchedRow(300));
        EXPECT_FALSE(touchedRow(700));
        // At opacity 1 the centre band holds real ink. At opacity 0 the copy is still drawn on row
        // 500, but too faint to pass the ink threshold.
        EXPECT_EQ(inkIn({300, 450, 400, 100}), opacity == 1.0);
    }
}

TEST(Stamping, ChangesOnlyTheChosenPages)
{
    const PdfSource doc = source(fixtures::linked(3));
    std::mutex lock;
    std::vector<Call> calls;
    Progress progress;
    StampOptions options;
    // Page 99 does not exist and is skipped, so only page 2 is painted.
    options.pages = std::set<int>{2, 99};
    options.onProgress = [&](int done, int total) { progress.emplace_back(done, total); };
    const QByteArray out = stampPages(
        ctx(), doc,
        [&](QPainter &canvas, QSizeF size, int page, int total) {
            // Blackens the top-left quarter of the canvas, which the render checks below.
            canvas.fillRect(QRectF(0, 0, size.width() / 4, size.height() / 4), Qt::black);
            const std::lock_guard guard(lock);
            calls.push_back({size, page, total});
        },
        options);

    // The canvas is 1309 x 1852 pixels because the default scale 2.2 is applied to 595 x 842
    // points (595 × 2.2 = 1309).
    EXPECT_EQ(calls, (std::vector<Call>{{{1309, 1852}, 2, 3}})); // 595 x 842 points at 2.2
    // Progress counts only the chosen pages: one of one.
    EXPECT_EQ(progress, (Progress{{1, 1}}));
    EXPECT_EQ(pdftools::qpdfProblems(out), QString());
    const QString text = pdftools::textOf(out);
    // The stamped page no longer yields its text, while the pages around it still do.
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 3")));
    {
        const EngineDocument stamped = EngineDocument::openBytes(ctx(), out, QStringLiteral("check"));
        ASSERT_EQ(stamped.pageCount(), 3);
        // Page 1 keeps the fixture's annotations, while the stamped page 2 has none and keeps its
        // 595 x 842 point size.
        EXPECT_FALSE(pdf::pageAnnotations(stamped, 0).empty());
        EXPECT_TRUE(pdf::pageAnnotations(stamped, 1).empty());
        EXPECT_EQ(stamped.pageSize(1), QSizeF(595, 842));
    }
    const QImage second = pageImage(out, 2);
    // (50, 50) lies in the blackened quarter, which ends at 842 / 4 = 210.5 pt, while (50, 400)
    // lies below it.
    EXPECT_TRUE(dark(second, {50, 50}));
    EXPECT_FALSE(dark(second, {50, 400}));
    EXPECT_FALSE(dark(pageImage(out, 1), {50, 50}));
    // Every engine document opened during the call must be closed again.
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Stamping, EveryPageInOrderOrNoneAtAll)
{
    // Five pages: default A4, Letter rotated by 90, a 300 x 200 page, and two more defaults.
    const PdfSource doc = source(fixtures::pages({{}, {612, 792, 90}, {300, 200}, {}, {}}));
    std::mutex lock;
    std::vector<Call> calls;
    Progress progress;
    StampOptions options;
    // At scale 1 the canvas sizes equal the page sizes in points.
    options.scale = 1;
    options.onProgress = [&](int done, int total) { progress.emplace_back(done, total); };
    const QByteArray out = stampPages(
        ctx(), doc,
        [&](QPainter &, QSizeF size, int page, int total) {
            const std::lock_guard guard(lock);
            calls.push_back({size, page, total});
        },
        options);
    // Calls are sorted by page first, because only their set is asserted, not their order.
    std::sort(calls.begin(), calls.end(), [](const Call &a, const Call &b) { return a.page < b.page; });
    EXPECT_EQ(calls, (std::vector<Call>{{{595, 842}, 1, 5},
                                        {{792, 612}, 2, 5}, // as displayed
                                        {{300, 200}, 3, 5},
                                        {{595, 842}, 4, 5},
                                        {{595, 842}, 5, 5}}));
    // Progress still comes in order, from 1 to 5 of 5.
    EXPECT_EQ(progress, (Progress{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(pdftools::qpdfProblems(out), QString());
    // The rotated page keeps its displayed 792 x 612 size in the output.
    const std::vector<PageSize> sizes = readPageSizes(ctx(), source(out));
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_NEAR(sizes[1].width, 792, 0.01);
    EXPECT_NEAR(sizes[1].height, 612, 0.01);

    // No page chosen: the input itself, nothing painted.
    bool painted = false;
    StampOptions none;
    // An empty set is not the same as leaving pages unset: unset stamps every page, as above, and
    // empty stamps none.
    none.pages = std::set<int>{};
    const QByteArray same =
        stampPages(ctx(), doc, [&](QPainter &, QSizeF, int, int) { painted = true; }, none);
    // The very same byte buffer comes back, which shows the input is returned as it is, without
    // being rewritten.
    EXPECT_EQ(same.constData(), doc.bytes.constData());
    EXPECT_FALSE(painted);
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}

TEST(Stamping, FailuresReachTheCaller)
{
    const auto nothing = [](QPainter &, QSizeF, int, int) {};
    // A non-PDF and an encrypted file both fail with PdfToolException.
    EXPECT_THROW(stampPages(ctx(), source(fixtures::textFile()), nothing), PdfToolException);
    EXPECT_THROW(stampPages(ctx(), source(fixtures::encrypted(fixtures::simple(1), "a", "b")), nothing),
                 PdfToolException);
    StampOptions badScale;
    // A scale of zero is refused as an invalid argument.
    badScale.scale = 0;
    EXPECT_THROW(stampPages(ctx(), source(fixtures::simple(1)), nothing, badScale),
                 std::invalid_argument);
    // An exception thrown by the painter on page 4 reaches the caller as the same std::logic_error
    // type, not wrapped.
    EXPECT_THROW(stampPages(ctx(), source(fixtures::simple(6)),
                            [](QPainter &, QSizeF, int page, int) {
                                if (page == 4)
                                    throw std::logic_error("painter");
                            }),
                 std::logic_error);
    StampOptions throwingProgress;
    // An exception from the progress callback propagates in the same way.
    throwingProgress.onProgress = [](int, int) { throw std::runtime_error("progress"); };
    EXPECT_THROW(stampPages(ctx(), source(fixtures::simple(6)), nothing, throwingProgress),
                 std::runtime_error);
    // Even after these failures, no engine documents are left open.
    EXPECT_EQ(EngineDocument::liveCount(), 0);

    // The background form.
    EXPECT_EQ(readPageCount(ctx(), source(stampPages(source(fixtures::simple(2)), nothing).result())), 2);
    EXPECT_THROW(stampPages(source(fixtures::textFile()), nothing).waitForFinished(), PdfToolException);
}

TEST(Stamping, CropMarginsThatLeaveNoPageAreRefusedBeforeOpening)
{
    // Not even a PDF: the margins are checked first.
    const PdfSource notPdf = source(fixtures::textFile());
    // Opposite margins that sum to 0.9 are refused with std::out_of_range, while 0.45 + 0.44 is
    // accepted in the next test. NaN and negative margins are refused with std::invalid_argument.
    struct {
        double bottom, left, right, top;
        const char *error; // "" for std::invalid_argument
    } cases[] = {
        {0, 0.45, 0.45, 0, "Crop leaves no page"},
        {0.5, 0, 0, 0.4, "Crop leaves no page"},
        {0, 0.9, 0, 0, "Crop leaves no page"},
        {0, -0.5, 1.3, 0, ""},                    // a negative margin would cut beyond the page
        {std::nan(""), 0, 0, 0, ""},              // would write a page size of NaN
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.bottom));
        try {
            // The arguments are in the order bottom, left, right, top, and the progress callback
            // may be null. Margins are checked before the file is read, so a text file still gets
            // the margin error.
            cropPages(ctx(), notPdf, nullptr, c.bottom, c.left, c.right, c.top);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), c.error);
        } catch (const std::invalid_argument &) {
            EXPECT_STREQ("", c.error);
        }
        // The future form must fail too, with any exception.
        EXPECT_ANY_THROW(cropPages(notPdf, nullptr, c.bottom, c.left, c.right, c.top).waitForFinished());
    }
}

TEST(Stamping, CropKeepsTheRightPartAtTheSmallerSize)
{
    // The fixture's black 100 x 100 point square sits at the lower-left
    // corner of the unrotated page: top-left once turned by /Rotate 90.
    struct {
        const char *why;
        fixtures::PageSpec page;
        double bottom, left, right, top;
        QSizeF size;             // points
        QList<QPointF> black;    // on the cropped page, top-left origin, points
        QList<QPointF> white;
    } cases[] = {
        {"A4, 10 % all round: the middle 80 %", {}, 0.1, 0.1, 0.1, 0.1, {476.22, 673.51},
         {{20, 666}}, {{50, 666}, {20, 650}, {238, 336}}},
        {"rotated Letter, uneven margins", {612, 792, 90}, 0.2, 0.05, 0.3, 0.1, {514.8, 428.4},
         {{30, 20}}, {{30, 50}, {75, 20}}},
        {"0.45 + 0.44 leaves 0.11 of the width", {}, 0, 0.45, 0.44, 0, {65.4808, 841.89}, {}, {{30, 420}}},
    };
    // Margins apply to the displayed page. A4 at 80 % gives 476.22 x 673.51. The Letter page
    // turned by /Rotate 90 shows 792 x 612, which keeps 0.65 × 792 = 514.8 by 0.7 × 612 = 428.4.
    // The third case keeps 0.11 × 595.28 = 65.4808 of the width.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Progress progress;
        const QByteArray out =
            cropPages(ctx(), source(fixtures::pages({c.page, c.page})),
                      [&](int page, int count) { progress.emplace_back(page, count); }, c.bottom,
                      c.left, c.right, c.top);
        // Progress is reported once per page, as a 1-based page and the page count.
        EXPECT_EQ(progress, (Progress{{1, 2}, {2, 2}}));
        EXPECT_EQ(pdftools::qpdfProblems(out), QString());
        const std::vector<PageSize> sizes = readPageSizes(ctx(), source(out));
        ASSERT_EQ(sizes.size(), 2u);
        for (const PageSize &size : sizes) {
            EXPECT_NEAR(size.width, c.size.width(), 0.01);
            EXPECT_NEAR(size.height, c.size.height(), 0.01);
        }
        // In the A4 case, about 59.5 pt is cut from the left and 84.2 pt from the bottom. That
        // leaves the square at x 0 to 40.5 and y 657.7 to 673.5, so (20, 666) is black while (50,
        // 666) and (20, 650) are white.
        const QImage second = pageImage(out, 2);
        for (const QPointF &at : c.black)
            EXPECT_TRUE(dark(second, at)) << at.x() << "," << at.y();
        for (const QPointF &at : c.white)
            EXPECT_FALSE(dark(second, at)) << at.x() << "," << at.y();
    }
    EXPECT_EQ(EngineDocument::liveCount(), 0);
}
