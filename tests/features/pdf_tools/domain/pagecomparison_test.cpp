/*
 * Tests page comparison at two levels. _diff compares two BGRA pixel buffers and returns a
 * changed-pixel ratio plus an optional JPEG picture of the changes. comparePdfs compares two
 * documents page by page, calling a progress callback for each page. SolidPage builds the BGRA
 * buffers by hand, so thresholds can be probed one pixel at a time. The PageComparison fixture
 * records EngineDocument::liveCount() before each document test and requires the same count
 * afterwards, also when comparison throws.
 */
#include "features/pdf_tools/domain/pagecomparison.h"

#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "support/fixtures.h"
#include "support/testing.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::pdf::EngineContext;
using zuvo::pdf::EngineDocument;

namespace {

// BGRA pixels of one colour.
struct SolidPage {
    QByteArray pixels;
    int width, height;

    // The buffer starts uninitialised, and the loop then writes every pixel row by row: i % w is
    // the column and i / w the row.
    SolidPage(int w, int h, QRgb colour) : pixels(qsizetype(w) * h * 4, Qt::Uninitialized), width(w), height(h)
    {
        for (int i = 0; i < w * h; ++i)
            set(i % w, i / w, colour);
    }
    void set(int x, int y, QRgb colour)
    {
        // Rows are width * 4 bytes, stored as B, G, R, A with alpha always 255.
        auto *p = reinterpret_cast<uchar *>(pixels.data()) + (qsizetype(y) * width + x) * 4;
        p[0] = uchar(qBlue(colour));
        p[1] = uchar(qGreen(colour));
        p[2] = uchar(qRed(colour));
        p[3] = 255;
    }
    void fill(int x0, int y0, int x1, int y1, QRgb colour)
    {
        // Fills the half-open rectangle [x0, x1) x [y0, y1).
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, colour);
    }
};

_DiffOutput diff(const SolidPage &a, const SolidPage &b)
{
    // Arguments go as first pixels, second pixels, first width and height, then second width and
    // height.
    return _diff({a.pixels, b.pixels, a.width, a.height, b.width, b.height});
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

PdfSource source(const char *name, const QByteArray &bytes) { return {QString::fromLatin1(name), bytes}; }

// Every comparison ends with no engine document open, also on the workers.
class PageComparison : public ::testing::Test {
protected:
    void SetUp() override { m_documents = EngineDocument::liveCount(); }
    void TearDown() override { EXPECT_EQ(EngineDocument::liveCount(), m_documents); }

private:
    int m_documents = 0;
};

} // namespace

// One changed pixel out of 100 gives a ratio of 0.01. The cases fit a rule on the sum of absolute
// channel differences above 90: 30 + 30 + 30 = 90 stays unchanged, 31 + 30 + 30 = 91 counts, a
// single -90 does not count, and 40 + 51 = 91 counts.
TEST(PageDiff, APixelChangesWhenItsChannelsDifferByMoreThan90)
{
    const QRgb base = qRgb(100, 100, 100);
    struct {
        int dr, dg, db;
        bool changed;
    } cases[] = {
        {30, 30, 30, false}, {31, 30, 30, true}, {-31, 30, 30, true}, {0, 0, -90, false}, {0, -40, 51, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dr << "," << c.dg << "," << c.db);
        const SolidPage first(10, 10, base);
        SolidPage second(10, 10, base);
        second.set(3, 4, qRgb(100 + c.dr, 100 + c.dg, 100 + c.db));
        const _DiffOutput out = diff(first, second);
        EXPECT_DOUBLE_EQ(out.ratio, c.changed ? 0.01 : 0.0);
        // Here the picture exists exactly when a pixel changed.
        EXPECT_EQ(out.image.has_value(), c.changed);
    }
}

TEST(PageDiff, APictureComesOnlyAboveTheThreshold)
{
    struct {
        int changed;
        bool picture;
    } cases[] = {{0, false}, {1, false}, {250, false}, {251, true}, {300, true}};
    const SolidPage first(595, 842, qRgb(255, 255, 255));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.changed);
        SolidPage second = first;
        for (int i = 0; i < c.changed; ++i)
            second.set(i, 0, qRgb(0, 0, 0));
        const _DiffOutput out = diff(first, second);
        EXPECT_DOUBLE_EQ(out.ratio, c.changed / (595.0 * 842.0));
        EXPECT_EQ(out.image.has_value(), c.picture);
    }
}

TEST(PageDiff, PictureShowsChangesInRedOverAFadedFirstPage)
{
    SolidPage first(100, 100, qRgb(255, 255, 255));
    first.fill(0, 0, 50, 100, qRgb(0, 0, 0));
    SolidPage second = first;
    // Whitens a 20 x 20 square inside the black half: 400 changed pixels out of 10000.
    second.fill(10, 10, 30, 30, qRgb(255, 255, 255));

    const _DiffOutput out = diff(first, second);
    EXPECT_DOUBLE_EQ(out.ratio, 400 / 10000.0);
    ASSERT_TRUE(out.image.has_value());
    const QImage picture = QImage::fromData(*out.image, "JPEG");
    ASSERT_EQ(picture.size(), QSize(100, 100));
    // In the picture, changed pixels are red, unchanged black is faded to mid grey, and white
    // stays white.
    EXPECT_TRUE(near(picture.pixel(20, 20), qRgb(229, 32, 42), 12)); // changed
    EXPECT_TRUE(near(picture.pixel(5, 60), qRgb(140, 140, 140), 3));  // black, faded
    EXPECT_TRUE(near(picture.pixel(80, 60), qRgb(255, 255, 255), 3)); // white stays white
}

TEST(PageDiff, ASecondPageOfAnotherSizeIsScaledToTheFirst)
{
    SolidPage first(10, 10, qRgb(255, 255, 255));
    first.fill(0, 0, 5, 10, qRgb(0, 0, 255));
    SolidPage second(20, 20, qRgb(255, 255, 255));
    // The second page is twice the size and is scaled to 10 x 10 before comparing, so matching
    // halves give 0.
    second.fill(0, 0, 10, 20, qRgb(0, 0, 255));
    EXPECT_DOUBLE_EQ(diff(first, second).ratio, 0.0);

    // The 2 x 2 black block at (18, 18) shrinks to the single pixel (9, 9): 1 of 100.
    second.fill(18, 18, 20, 20, qRgb(0, 0, 0)); // one pixel of the first page's size
    EXPECT_DOUBLE_EQ(diff(first, second).ratio, 0.01);

    // The declared 30 x 30 size does not match the 20 x 20 buffer.
    EXPECT_THROW(_diff({first.pixels, second.pixels, 10, 10, 30, 30}), std::invalid_argument);
}

TEST_F(PageComparison, ReportsEveryPageUpToTheLargerCount)
{
    // SolidPage 2 of `turned` is upside down: its corner square moves across the page.
    const PdfSource three = source("three.pdf", fixtures::simple(3));
    const PdfSource five = source("five.pdf", fixtures::simple(5));
    const PdfSource turned = source("turned.pdf", fixtures::pages({{}, {595.28, 841.89, 180}, {}}));
    // The 180-degree turn moves a 100 x 100 corner square, so both its old and new places change:
    // 2 squares over 595 x 842 pixels.
    const double squares = 2 * 100 * 100 / (595.0 * 842.0);

    struct Expected {
        double ratio;
        bool picture, missing;
    };
    struct {
        const char *why;
        const PdfSource &first, &second;
        std::vector<Expected> pages;
    } cases[] = {
        {"identical", three, three, {{0, false, false}, {0, false, false}, {0, false, false}}},
        {"second longer", three, five,
         {{0, false, false}, {0, false, false}, {0, false, false}, {1, false, true}, {1, false, true}}},
        {"first longer", five, three,
         {{0, false, false}, {0, false, false}, {0, false, false}, {1, false, true}, {1, false, true}}},
        {"one page changed", three, turned, {{0, false, false}, {squares, true, false}, {0, false, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QList<std::pair<int, int>> progress;
        const QList<PageDifference> result = comparePdfs(
            ctx(), c.first, c.second, [&](int page, int total) { progress.append({page, total}); });
        const int n = int(c.pages.size());
        ASSERT_EQ(result.size(), n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(result[i].page, i + 1);
            EXPECT_NEAR(result[i].ratio, c.pages[size_t(i)].ratio, 1e-4);
            EXPECT_EQ(result[i].image.has_value(), c.pages[size_t(i)].picture);
            EXPECT_EQ(result[i].missing, c.pages[size_t(i)].missing);
            EXPECT_EQ(progress.value(i), std::make_pair(i + 1, n));
        }
        EXPECT_EQ(progress.size(), n);
    }
}

TEST_F(PageComparison, FailuresNameTheirDocumentAndLeaveNothingRunning)
{
    const PdfSource good = source("good.pdf", fixtures::simple(12));
    const PdfSource damaged = source("damaged.pdf", fixtures::textFile());
    for (const auto &[first, second] : {std::pair{&good, &damaged}, std::pair{&damaged, &good}}) {
        try {
            // The damaged file is named whichever argument it is.
            comparePdfs(ctx(), *first, *second, ignoreProgress);
            ADD_FAILURE() << "compared a damaged file";
        } catch (const PdfToolException &error) {
            EXPECT_EQ(error.failure(), PdfToolFailure::unreadable);
            EXPECT_EQ(error.fileName(), u"damaged.pdf");
        }
    }

    // Stopped at the first page while later pages are being compared.
    EXPECT_THROW(comparePdfs(ctx(), good, good, [](int, int) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // An empty progress callback is refused.
    EXPECT_THROW(comparePdfs(ctx(), good, good, {}), std::invalid_argument);
}

TEST_F(PageComparison, BackgroundFormReportsInPageOrder)
{
    const PdfSource doc = source("doc.pdf", fixtures::simple(9));
    QList<int> pages;
    const QList<PageDifference> result =
        comparePdfs(doc, doc, [&](int page, int) { pages.append(page); }).result();
    EXPECT_EQ(result.size(), 9);
    EXPECT_EQ(pages, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
