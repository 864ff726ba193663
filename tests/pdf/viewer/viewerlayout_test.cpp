/*
 * Checks the viewer's layout arithmetic, all in page points. It covers stacking pages into one
 * column with margins, the cover scale and stepped zoom, how a ViewState's origin and zoom map the
 * view onto the layout, and how that state is clamped, fitted, refitted on resize and moved to
 * reveal a rectangle. It also covers which pages are visible and which leads, and the pixel sizes
 * used for page and thumbnail renders. Most tests build one three-page layout from kPages and kM
 * so the expected rectangles can be worked out by hand.
 */
#include "pdf/viewer/viewerlayout.h"

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {
constexpr double kM = 10;
// The page widths differ (100, 300, 200), so centring can be seen, and the heights differ, so the
// vertical offsets are distinct.
const QList<QSizeF> kPages{{100, 200}, {300, 100}, {200, 200}};
} // namespace

TEST(ViewerLayout, ContinuousStacksPagesCentredWithMargins)
{
    const PageLayout layout = continuousLayout(kPages, kM);
    ASSERT_EQ(layout.pages.size(), 3);
    // The layout is 300 + 2 × 10 = 320 wide. Page 0 is at x = 10 + (300 − 100) / 2 = 110. Each
    // page starts at the previous bottom plus one margin: 10, 220, 330. The height is 330 + 200 +
    // 10 = 540.
    EXPECT_EQ(layout.pages[0], QRectF(110, 10, 100, 200)); // centred across the widest (300)
    EXPECT_EQ(layout.pages[1], QRectF(10, 220, 300, 100));
    EXPECT_EQ(layout.pages[2], QRectF(60, 330, 200, 200));
    EXPECT_EQ(layout.size, QSizeF(320, 540));
    // With no pages the size is an invalid QSizeF rather than just the two margins.
    EXPECT_EQ(continuousLayout({}, kM).size, QSizeF());
}

TEST(ViewerLayout, CoverScaleIsTheLargerRatio)
{
    struct Case { QSizeF view, layout; double cover; const char *why; };
    // View 640 × 480 against layout 320 × 2000 gives ratios 2.0 and 0.24. The larger one, 2.0, is
    // the answer.
    const Case cases[] = {
        {{640, 480}, {320, 2000}, 2.0, "tall layout: width decides"},
        {{640, 480}, {3200, 240}, 2.0, "wide layout: height decides"},
        {{0, 480}, {320, 240}, 0.0, "empty view"},
        {{640, 480}, {}, 0.0, "no layout"},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(coverScale(c.view, c.layout), c.cover) << c.why;
}

TEST(ViewerLayout, ZoomStepsMoveOneStepAndStopAtTheLimits)
{
    struct Case { double zoom; bool up; double expected; const char *why; };
    const double cover = 2.0;
    // With cover 2.0, zoom 2.2 is 110 % and 2.3 is 115 %, so the steps around it here are 110 %
    // and 125 %. The limits tested are 16.0 and 0.2.
    const Case cases[] = {
        {2.0, true, 2.2, "100 % up is 110 %"},
        {2.0, false, 1.8, "100 % down is 90 %"},
        {2.01, true, 2.2, "within 1 % of a step counts as on it"},
        {2.3, false, 2.2, "between steps goes to the one below"},
        {2.3, true, 2.5, "between steps goes to the one above"},
        {16.0, true, 16.0, "at the top limit stays"},
        {0.2, false, 0.2, "at the bottom limit stays"},
        {40.0, true, 16.0, "beyond the limit is clamped"},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(nextZoomStep(c.zoom, cover, c.up), c.expected, 1e-9) << c.why;
}

TEST(ViewerLayout, ZoomAroundKeepsThePointUnderTheCursor)
{
    const ViewState before{2.0, {50, 100}};
    const QPointF cursor(120, 80);
    const ViewState after = zoomAround(before, 3.0, cursor);
    EXPECT_DOUBLE_EQ(after.zoom, 3.0);
    // A layout point is origin + cursor / zoom. Before the zoom it is (50, 100) + (60, 40) = (110,
    // 140). At zoom 3 the origin must therefore become (110, 140) − (40, 26.67).
    const QPointF layoutBefore = before.origin + cursor / before.zoom;
    const QPointF layoutAfter = after.origin + cursor / after.zoom;
    EXPECT_NEAR(layoutBefore.x(), layoutAfter.x(), 1e-9);
    EXPECT_NEAR(layoutBefore.y(), layoutAfter.y(), 1e-9);
}

TEST(ViewerLayout, ClampCentresSmallAxesAndKeepsLargeOnesInside)
{
    // At zoom 1 the view spans 640 × 200 layout units against a 320 × 540 layout. The narrow axis
    // centres at (320 − 640) / 2 = −160, and y is kept within [0, 540 − 200 = 340].
    const QSizeF layout(320, 540);
    const QSizeF view(640, 200);
    struct Case { ViewState in; QPointF out; const char *why; };
    const Case cases[] = {
        {{1.0, {-50, -50}}, {-160, 0}, "narrow layout centred, top clamped"},
        {{1.0, {0, 9999}}, {-160, 340}, "bottom clamped"},
        {{4.0, {9999, 20}}, {160, 20}, "zoomed in: right edge clamped"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clampState(c.in, view, layout).origin, c.out) << c.why;
}

TEST(ViewerLayout, FitPositionsOfAPage)
{
    const PageLayout layout = continuousLayout(kPages, kM);
    const QSizeF view(160, 100);
    // Page 0 plus two margins is 120 wide, so zoom = 160 / 120. The origin x is the page's left
    // edge, 110, minus the margin.
    const ViewState width = fitWidthState(layout, 0, view, kM);
    EXPECT_DOUBLE_EQ(width.zoom, 160.0 / 120.0);
    EXPECT_EQ(width.origin, QPointF(100, 0)); // the page's left margin at the view's left

    // Page 2 with margins is 220 × 220. The view is 160 × 100, so the smaller ratio, 100 / 220,
    // fits the whole page.
    const auto page = fitPageState(layout, 2, view, kM);
    ASSERT_TRUE(page);
    EXPECT_DOUBLE_EQ(page->zoom, 100.0 / 220.0);
    const QRectF shown = visibleArea(*page, view);
    EXPECT_TRUE(shown.contains(layout.pages[2]));
    EXPECT_NEAR(shown.center().y(), layout.pages[2].center().y(), 1e-9);

    // There is no page index 3 and no usable view size, so no state is returned.
    EXPECT_FALSE(fitPageState(layout, 3, view, kM));
    EXPECT_FALSE(fitPageState(layout, 0, QSizeF(), kM));
}

TEST(ViewerLayout, AResizeKeepsAFittedWidthFittedAndNothingElse)
{
    const PageLayout layout = continuousLayout(kPages, kM);
    const ViewState first = fitWidthState(layout, 0, QSizeF(160, 100), kM); // zoom 160 / 120
    const ViewState wide = fitWidthState(layout, 1, QSizeF(160, 100), kM);  // zoom 160 / 320
    struct Case {
        ViewState state;
        QSizeF from, to;
        std::optional<double> zoom;
        const char *why;
    };
    // From zoom 160 / 120, narrowing to 60 gives 60 / 120 = 0.5. The wide state leads with page 1
    // (320 wide with margins), so 80 gives 80 / 320 = 0.25.
    const Case cases[] = {
        {first, {160, 100}, {60, 100}, 60.0 / 120, "narrower: the leading page still fills the width"},
        {first, {160, 100}, {240, 100}, 2.0, "wider"},
        {{first.zoom * 1.004, first.origin}, {160, 100}, {60, 100}, 0.5, "within half a percent counts as fitted"},
        {wide, {160, 100}, {80, 100}, 0.25, "the leading page's width, not the first page's"},
        {{2.0, first.origin}, {160, 100}, {60, 100}, std::nullopt, "zoomed in: the zoom is the user's"},
        {first, {160, 100}, {160, 300}, std::nullopt, "only the height changed"},
        {first, {0, 0}, {60, 100}, std::nullopt, "no view before"},
    };
    for (const Case &c : cases) {
        const auto refit = refitWidthState(layout, c.state, c.from, c.to, kM);
        ASSERT_EQ(refit.has_value(), c.zoom.has_value()) << c.why;
        if (refit) {
            EXPECT_DOUBLE_EQ(refit->zoom, *c.zoom) << c.why;
        }
    }
    // The origin x is reset to page 0's left edge minus the margin (100), while the vertical
    // scroll of 30 is kept.
    const auto kept = refitWidthState(layout, {first.zoom, {100, 30}}, {160, 100}, {60, 100}, kM);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->origin, QPointF(100, 30)) << "the page's left margin at the left, the top line kept";
}

TEST(ViewerLayout, PageStateAndRevealKeepTheZoom)
{
    const PageLayout layout = continuousLayout(kPages, kM);
    const QSizeF view(640, 100);
    const ViewState atThird = pageState(layout, 2, 1.0, view, kM);
    EXPECT_EQ(atThird.origin.y(), 320); // page 3 top (330) minus the margin
    const QRectF inView(100, 340, 10, 10);
    EXPECT_EQ(revealState(atThird, inView, view, layout.size), atThird) << "already shown: no move";
    // The target's centre y is 35. Centring it in a 100-high view gives an origin of 35 − 50 =
    // −15, which the clamp raises to 0.
    const ViewState revealed = revealState(atThird, QRectF(100, 30, 10, 10), view, layout.size);
    EXPECT_EQ(revealed.origin.y(), 0) << "centred, then clamped at the top";
}

TEST(ViewerLayout, VisiblePagesAndTheLeadingOne)
{
    const PageLayout layout = continuousLayout(kPages, kM);
    // The band y 150 to 250 overlaps page 0 over 60 points and page 1 over 30.
    EXPECT_EQ(pagesIn(layout, QRectF(0, 150, 320, 100)), (QList<int>{0, 1}));
    // The expected answer matches the larger visible area: 300 × 30 = 9000 for page 1 against 100
    // × 60 = 6000 for page 0.
    EXPECT_EQ(leadingPage(layout, QRectF(0, 150, 320, 100)), 1) << "page 2 shows more of itself";
    EXPECT_EQ(leadingPage(layout, QRectF(0, 0, 320, 100)), 0);
    EXPECT_EQ(leadingPage(layout, QRectF(0, 2000, 320, 100)), -1);
    // Each side grows by the width × 1.0 (50) and the height × 0.4 (8), taking 50 × 20 to 150 ×
    // 36.
    EXPECT_EQ(grownArea(QRectF(100, 100, 50, 20), 1.0, 0.4), QRectF(50, 92, 150, 36));
}

TEST(ViewerLayout, PixelSizesOfPagesAndThumbnails)
{
    EXPECT_EQ(renderPixelSize({595, 842}, 2.0, 0), QSize(1190, 1684));
    // 1000 points at zoom 10 is 10,000 × 10,000 pixels. Scaling both sides by √(4,000,000 /
    // 100,000,000) = 0.2 gives 2000 × 2000, which keeps the aspect ratio.
    const QSize capped = renderPixelSize({1000, 1000}, 10.0, 4'000'000);
    EXPECT_EQ(capped, QSize(2000, 2000)) << "shrunk as one to the pixel cap";
    // A 160 x 200 box at 2x would allow 4.44 px/pt; 160 dpi caps it at 2.22.
    EXPECT_EQ(thumbnailPixelSize({72, 72}, {160, 200}, 2.0, 160), QSize(160, 160));
    // The 40-pixel box allows 40 / 72 ≈ 0.56 px/pt, below the 2.22 that 160 dpi permits, so the
    // box decides.
    EXPECT_EQ(thumbnailPixelSize({72, 72}, {40, 40}, 1.0, 160), QSize(40, 40)) << "box smaller than the cap";
}
