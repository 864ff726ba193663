/*
 * Checks the pure geometry behind the tour: the spotlight hole around a target, the card's width
 * and placement, and the scrolling helpers. Each check runs a table of inputs against expected
 * values and prints the case's note on failure.
 */
#include "ui/tour/tourgeometry.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace zuvo;
namespace tg = zuvo::tourgeometry;

// The bounds are the view less 8 on each side, pushed in further by the insets. Example: (300,
// 760, 200, 100) grows to (292, 752, 216, 116), and cutting it at right 392 and bottom 792 gives
// (292, 752, 100, 40).
TEST(TourGeometry, HoleIsTheTargetGrownAndCutToTheWindowLessEight)
{
    const QSizeF view(400, 800);
    const struct {
        QRectF target;
        // In these tables the first inset is the top and the second the bottom, as the top-inset
        // case and the later layout and sitsComfortably checks show.
        TourInsets insets;
        QRectF hole;
        const char *why;
    } cases[] = {
        {{100, 100, 50, 20}, {}, {92, 92, 66, 36}, "grown by 8 on every side"},
        {{0, 0, 50, 20}, {}, {8, 8, 50, 20}, "cut at the top-left corner of the bounds"},
        {{300, 760, 200, 100}, {}, {292, 752, 100, 40}, "cut at the right and the bottom"},
        {{100, 20, 50, 30}, {30, 0}, {92, 38, 66, 20}, "the top inset moves the bounds down"},
        {{100, 900, 50, 20}, {}, {200, 400, 0, 0}, "below the window: a point at the centre"},
        {{-70, 100, 70, 20}, {}, {200, 400, 0, 0}, "touching the bounds only at an edge leaves no area"},
        {{100, 100, 0, 0}, {}, {92, 92, 16, 16}, "an empty target still gets the 8 around it"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tg::hole(c.target, view, c.insets), c.hole) << c.why;
}

TEST(TourGeometry, CardWidthIsTheViewLess32UpTo320)
{
    // 351 - 32 is 319, and from 352 on the width stays at the 320 cap.
    const struct { qreal view, card; } cases[] = {{300, 268}, {351, 319}, {352, 320}, {400, 320}, {1471, 320}};
    for (const auto &c : cases)
        EXPECT_EQ(tg::cardWidth(c.view), c.card) << c.view;
}

TEST(TourGeometry, CardGoesBelowThenAboveThenAtTheFoot)
{
    // A 320-wide card is centred in 1000: (1000 - 320) / 2 = 340.
    const QSizeF view(1000, 700); // bounds (8, 8) to (992, 692)
    const struct {
        QRectF target;
        qreal cardTop;
        const char *why;
    } cases[] = {
        {{100, 40, 200, 60}, 108 + 14, "near the top with room below: 14 under the hole"},
        {{100, 400, 200, 80}, 488 + 14, "exactly 204 left below still takes the card"},
        {{100, 401, 200, 80}, 393 - 14 - 190, "203 below: above the hole"},
        {{100, 620, 200, 60}, 612 - 14 - 190, "at the bottom: 14 above the hole"},
        {{100, 150, 200, 400}, 692 - 190, "tall target, less than 204 on both sides: 190 above the foot"},
        {{100, 900, 200, 40}, 350 + 14, "off screen: a point hole at the centre, the card under it"},
    };
    for (const auto &c : cases) {
        const TourLayout l = tg::layout(c.target, view, {});
        EXPECT_EQ(l.cardTop, c.cardTop) << c.why;
        EXPECT_EQ(l.cardWidth, 320) << c.why;
        EXPECT_EQ(l.cardLeft, 340) << c.why;
    }
    // Insets narrow the bounds the card is placed in.
    EXPECT_EQ(tg::layout({100, 40, 200, 60}, {300, 400}, {0, 100}).cardTop, 292 - 190);
    EXPECT_EQ(tg::layout({100, 40, 200, 60}, {300, 400}, {0, 100}).cardLeft, 16);
}

TEST(TourGeometry, ScrollingLeavesTwelvePercentOfTheFreeSpaceAboveTheTarget)
{
    const struct {
        std::optional<QRectF> target;
        bool comfortable;
    } sits[] = {
        {QRectF(0, 60, 10, 630), true},  // 60 from the top, 110 from the bottom of 800
        {QRectF(0, 59, 10, 100), false},
        {QRectF(0, 600, 10, 91), false},
        {std::nullopt, false},
    };
    for (const auto &c : sits)
        EXPECT_EQ(tg::sitsComfortably(c.target, 800, {}), c.comfortable);
    EXPECT_FALSE(tg::sitsComfortably(QRectF(0, 60, 10, 10), 800, {10, 0})) << "60 below the top inset";

    const struct {
        qreal start, extent, viewport, content, offset;
        const char *why;
    } offsets[] = {
        {1000, 100, 600, 3000, 1000 - 0.12 * 500, "space above = 0.12 x (viewport - target)"},
        {20, 100, 600, 3000, 0, "cannot scroll above the start"},
        {2900, 100, 600, 3000, 2400, "cannot scroll past the end"},
        {300, 100, 600, 500, 0, "content shorter than the viewport does not scroll"},
    };
    for (const auto &c : offsets)
        EXPECT_DOUBLE_EQ(tg::revealOffset(c.start, c.extent, c.viewport, c.content), c.offset) << c.why;
}
