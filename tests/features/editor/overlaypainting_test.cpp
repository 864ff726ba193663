/*
 * Paints overlays onto plain white images through paintOverlays and checks the result by pixel
 * measurement: summed darkness along a row or column gives a stroke's width, and the darkest pixel
 * near a point shows whether a shape reached it. Text layout is checked through _textPainter and
 * overlayBounds. Resizing is checked through resizedRect and hit testing through hitOverlay and
 * handleRects. Positions, sizes and stroke widths are given as fractions of the page and turned
 * into pixels by the page size passed in, so each expected number below is worked from that size.
 */
#include "ui/appfonts.h"
#include "features/editor/domain/overlaygeometry.h"
#include "features/editor/domain/overlaypainting.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace zuvo;

namespace {

class OverlayPaintingTest : public ::testing::Test {
protected:
    // Fonts are loaded before every test so that text sizes and line breaks are measured with the
    // fonts loadAppFonts registers.
    void SetUp() override { loadAppFonts(); }
};

QImage paper(QSize size, QColor color = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The image is taken by value, so the caller's page stays blank and can be reused; end() is called
// so that all drawing is finished before the copy is returned.
QImage painted(QImage image, const OverlayList &overlays)
{
    QPainter p(&image);
    paintOverlays(p, image.size(), overlays);
    p.end();
    return image;
}

// Ink laid across row `y` between columns [x0, x1): each pixel counts by how
// dark it is, so the sum is the width of a black stroke crossing the row.
double inkAcrossRow(const QImage &image, int y, int x0, int x1)
{
    double sum = 0;
    for (int x = x0; x < x1; ++x)
        sum += 1 - qGray(image.pixel(x, y)) / 255.0;
    return sum;
}
// Works like inkAcrossRow, but down column x over [y0, y1), so that a horizontal stroke can be
// measured.
double inkAcrossColumn(const QImage &image, int x, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        sum += 1 - qGray(image.pixel(x, y)) / 255.0;
    return sum;
}

// Takes the lowest gray level in the 3x3 block around `at`, so a point that rounds one pixel off a
// thin stroke still finds it; `at` must lie at least one pixel inside the image.
int darkestAround(const QImage &image, QPoint at)
{
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, qGray(image.pixel(at + QPoint(dx, dy))));
    return darkest;
}

// The rect is in page fractions, so QRectF(0, 0, 1, 1) covers the whole page; the colour defaults
// to opaque black.
PageOverlay boxOf(OverlayKind kind, QRectF rect, QRgb color = 0xFF000000)
{
    PageOverlay o(kind);
    o.rect = rect;
    o.color = color;
    return o;
}

// The stroke is a fraction of page width: 0.004 on a 400-pixel page is 1.6 pixels.
PageOverlay pointsOf(OverlayKind kind, QList<QPointF> points, double stroke = 0.004, QRgb color = 0xFF000000)
{
    PageOverlay o(kind);
    o.points = std::move(points);
    o.strokeWidth = stroke;
    o.color = color;
    return o;
}

// The anchor is kept as a zero-size rect, and the text lays out from its top-left.
PageOverlay textOf(OverlayKind kind, QString text, QPointF anchor)
{
    PageOverlay o(kind);
    o.text = std::move(text);
    o.rect = QRectF(anchor, anchor);
    o.color = 0xFF000000;
    return o;
}

} // namespace

TEST_F(OverlayPaintingTest, HighlightMultipliesAtEveryPageSize)
{
    for (const QSize size : {QSize(200, 100), QSize(600, 300)}) {
        QImage page = paper(size);
        {
            QPainter p(&page);
            p.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::black); // "text"
        }
        const QImage out = painted(page, {boxOf(OverlayKind::highlight, QRectF(0, 0, 1, 1), 0xFFFFEB3B)});
        const QColor onWhite = out.pixelColor(size.width() * 3 / 4, size.height() / 2);
        EXPECT_NEAR(onWhite.red(), 255, 1) << size.width();
        EXPECT_NEAR(onWhite.green(), 244, 1) << size.width();
        EXPECT_NEAR(onWhite.blue(), 147, 1) << size.width();
        EXPECT_EQ(out.pixelColor(size.width() / 4, size.height() / 2), QColor(Qt::black)) << "text stays black";
    }
}

TEST_F(OverlayPaintingTest, ArrowHeadsTurn153DegreesFromTheShaft)
{
    // Coincident points: the shaft has no length and the heads go from the
    // point along +x turned by +-153 degrees, each 4.5 w + 6 long.
    for (const int W : {400, 800}) {
        const QImage out = painted(paper(QSize(W, W)),
                                   {pointsOf(OverlayKind::arrow, {{0.5, 0.5}, {0.5, 0.5}})});
        // For W = 400, w is 1.6 pixels, so each head is 4.5 * 1.6 + 6 = 13.2 pixels long.
        const double w = 0.004 * W;
        const double length = 4.5 * w + 6;
        const QPointF end(W / 2.0, W / 2.0);
        // Plus and minus 2.6704 radians is about 153 degrees. A point 2 pixels short of the head's
        // tip must be dark, and one 3 pixels past it must be white.
        for (const double turn : {2.670353755551324, -2.670353755551324}) {
            const QPointF inside = end + QPointF(std::cos(turn), std::sin(turn)) * (length - 2);
            EXPECT_LT(darkestAround(out, inside.toPoint()), 128) << W << " head at " << turn;
            const QPointF beyond = end + QPointF(std::cos(turn), std::sin(turn)) * (length + 3);
            EXPECT_EQ(qGray(out.pixel(beyond.toPoint())), 255) << W << " head ends";
        }
        // Nothing ahead of the point, nor straight behind it.
        EXPECT_EQ(qGray(out.pixel((end + QPointF(length * 0.7, 0)).toPoint())), 255);
        // Probes 0.7 of the head length on either side along the x axis (about 9 pixels at W =
        // 400), where neither head nor shaft may reach.
        EXPECT_EQ(qGray(out.pixel((end - QPointF(length * 0.7, 0)).toPoint())), 255);
    }
}

TEST_F(OverlayPaintingTest, StrokesKeepTheirPixelMinimums)
{
    // Widths that scale far below a pixel draw 1, 1.5 or 2 pixels wide.
    const int W = 200;
    // On a 200-pixel page this is 0.02 pixels, so every stroke here falls back to its minimum
    // width.
    const double tiny = 0.0001;
    struct Case {
        const char *what;
        PageOverlay overlay;
        bool row; // cross a vertical stroke along a row, else a horizontal one down a column
        QPoint at;
        int from, to;
        double width;
    };
    PageOverlay rect = boxOf(OverlayKind::rect, QRectF(0.25, 0.25, 0.5, 0.5));
    rect.strokeWidth = tiny;
    PageOverlay ellipse = boxOf(OverlayKind::ellipse, QRectF(0.25, 0.25, 0.5, 0.5));
    ellipse.strokeWidth = tiny;
    PageOverlay underline = boxOf(OverlayKind::underline, QRectF(0.2, 0.2, 0.6, 0.3));
    underline.strokeWidth = tiny;
    PageOverlay strikeout = boxOf(OverlayKind::strikeout, QRectF(0.2, 0.2, 0.6, 0.3));
    strikeout.strokeWidth = tiny;
    PageOverlay stamp = textOf(OverlayKind::stamp, "OK", QPointF(0.3, 0.3));
    stamp.fontSize = 0.05;
    const QRectF stampBox = overlayBounds(stamp, QSizeF(W, W));
    // The windows straddle one edge each: the rect and ellipse left sides at x = 50 across row
    // 100; the ink and line at y = 140; the underline at the box bottom, y = 100; the strikeout at
    // its middle, y = 70; and the stamp frame at the left of its computed bounds.
    const Case cases[] = {
        {"rect", rect, true, {0, 100}, 44, 56, 1.0},
        {"ellipse", ellipse, true, {0, 100}, 44, 56, 1.0},
        {"ink", pointsOf(OverlayKind::ink, {{0.2, 0.7}, {0.8, 0.7}}, tiny), false, {100, 0}, 134, 146, 1.0},
        {"line", pointsOf(OverlayKind::line, {{0.2, 0.7}, {0.8, 0.7}}, tiny), false, {100, 0}, 134, 146, 1.0},
        {"underline", underline, false, {100, 0}, 94, 106, 1.5},
        {"strikeout", strikeout, false, {100, 0}, 64, 76, 1.5},
        {"stamp frame", stamp, true, {0, int(stampBox.center().y())}, int(stampBox.left()) - 3,
         int(stampBox.left()) + 2, 2.0},
    };
    for (const Case &c : cases) {
        const QImage out = painted(paper(QSize(W, W)), {c.overlay});
        const double ink = c.row ? inkAcrossRow(out, c.at.y(), c.from, c.to)
                                 : inkAcrossColumn(out, c.at.x(), c.from, c.to);
        EXPECT_NEAR(ink, c.width, 0.2) << c.what;
    }
}

TEST_F(OverlayPaintingTest, PointsAndEmptyTextsPaintWhatTheyHold)
{
    const QSize size(200, 200);
    const QImage blank = paper(size);

    // One point: a dot as wide as the stroke.
    const QImage dot = painted(blank, {pointsOf(OverlayKind::ink, {{0.5, 0.5}}, 0.02)});
    // A stroke of 0.02 of 200 pixels is 4 pixels, so the centre is dark, a pixel 4 away is white,
    // and the row sum is about 4.
    EXPECT_LT(qGray(dot.pixel(100, 100)), 60);
    EXPECT_EQ(qGray(dot.pixel(104, 100)), 255);
    EXPECT_NEAR(inkAcrossRow(dot, 100, 90, 110), 4.0, 0.5);

    // No points, or no text: nothing at all.
    EXPECT_EQ(painted(blank, {pointsOf(OverlayKind::ink, {})}), blank);
    // A single point draws a dot for ink but nothing for an arrow, which needs two points.
    EXPECT_EQ(painted(blank, {pointsOf(OverlayKind::arrow, {{0.5, 0.5}})}), blank);
    for (OverlayKind kind : {OverlayKind::text, OverlayKind::note, OverlayKind::stamp})
        EXPECT_EQ(painted(blank, {textOf(kind, "", QPointF(0.2, 0.2))}), blank) << int(kind);
    // A picture that is absent draws nothing.
    EXPECT_EQ(painted(blank, {boxOf(OverlayKind::image, QRectF(0.1, 0.1, 0.5, 0.5))}), blank);
}

TEST_F(OverlayPaintingTest, TextWrapsAtTheRightMarginOrOnePixel)
{
    const QSizeF size(1000, 1400);
    PageOverlay near = textOf(OverlayKind::text, "wrap me here please", QPointF(0.9, 0.1));
    const OverlayText layout = _textPainter(near, size);
    // Without a box width, the room runs from the anchor to a 0.024 right margin, less 2 pixels:
    // (0.1 - 0.024) * 1000 - 2 = 74.
    EXPECT_DOUBLE_EQ(layout.maxWidth(), (0.1 - 0.024) * 1000 - 2);
    EXPECT_GT(layout.lineCount(), 1);
    EXPECT_LE(layout.size().width(), layout.maxWidth() + 0.01);

    // So far right that the margin leaves nothing: one character a line.
    PageOverlay edge = textOf(OverlayKind::text, "abcd", QPointF(0.99, 0.1));
    const OverlayText squeezed = _textPainter(edge, size);
    // At 0.99 the same formula is negative, (0.01 - 0.024) * 1000 - 2 = -16, and the width is held
    // at 1 pixel, so each of the 4 letters takes a line.
    EXPECT_DOUBLE_EQ(squeezed.maxWidth(), 1);
    EXPECT_EQ(squeezed.lineCount(), 4);

    // A box width wraps there; lines are lineHeight x font size apart.
    PageOverlay boxed = textOf(OverlayKind::text, "one two three four five six seven", QPointF(0.1, 0.1));
    boxed.boxWidth = 0.2;
    const OverlayText inBox = _textPainter(boxed, size);
    // A box width of 0.2 on a 1000-pixel page gives 200 pixels.
    EXPECT_DOUBLE_EQ(inBox.maxWidth(), 200);
    // The font size is 0.026 of the 1400-pixel page height, 36.4 pixels, so lines are 1.15 * 36.4
    // = 41.86 pixels apart.
    EXPECT_NEAR(inBox.size().height(), inBox.lineCount() * 1.15 * 0.026 * 1400, 1e-6);
}

TEST_F(OverlayPaintingTest, TextLaysOutTheSameAtEveryScale)
{
    PageOverlay o = textOf(OverlayKind::note, "The same words break in the same places", QPointF(0.2, 0.3));
    o.boxWidth = 0.25;
    const QRectF small = overlayBounds(o, QSizeF(400, 560));
    const QRectF large = overlayBounds(o, QSizeF(1600, 2240));
    // The page is scaled by 4 in both directions, so the break points must match and the bounds
    // must scale by exactly 4.
    EXPECT_EQ(_textPainter(o, QSizeF(400, 560)).lineCount(), _textPainter(o, QSizeF(1600, 2240)).lineCount());
    EXPECT_NEAR(large.width(), small.width() * 4, 1e-6);
    EXPECT_NEAR(large.height(), small.height() * 4, 1e-6);
    EXPECT_NEAR(large.left(), small.left() * 4, 1e-9);
}

TEST_F(OverlayPaintingTest, BoundsPerKind)
{
    const QSizeF size(500, 1000);
    PageOverlay text = textOf(OverlayKind::text, "Hello", QPointF(0.1, 0.2));
    const QSizeF laid = _textPainter(text, size).size();
    // Plain text is bounded by its laid-out size placed at the anchor, 0.1 * 500 and 0.2 * 1000.
    EXPECT_EQ(overlayBounds(text, size), QRectF(50, 200, laid.width(), laid.height()));

    // Notes and stamps add padding of 0.012 of page width, 6 pixels, on each side, growing right
    // and down from the anchor.
    const double pad = 0.012 * 500;
    for (OverlayKind kind : {OverlayKind::note, OverlayKind::stamp}) {
        PageOverlay o = textOf(kind, "Hello", QPointF(0.1, 0.2));
        const QSizeF inner = _textPainter(o, size).size();
        EXPECT_EQ(overlayBounds(o, size), QRectF(50, 200, inner.width() + 2 * pad, inner.height() + 2 * pad))
            << int(kind);
    }
    // Point kinds are bounded by their points grown by twice the stroke: 2 * 0.004 * 500 = 4
    // pixels.
    const double grow = 2 * 0.004 * 500;
    for (OverlayKind kind : {OverlayKind::ink, OverlayKind::line, OverlayKind::arrow})
        EXPECT_EQ(overlayBounds(pointsOf(kind, {{0.2, 0.5}, {0.6, 0.3}}), size),
                  QRectF(QPointF(100 - grow, 300 - grow), QPointF(300 + grow, 500 + grow)))
            << int(kind);
    EXPECT_EQ(overlayBounds(pointsOf(OverlayKind::ink, {}), size), QRectF());
    EXPECT_EQ(overlayBounds(boxOf(OverlayKind::redact, QRectF(QPointF(0.1, 0.2), QPointF(0.3, 0.6))), size),
              QRectF(QPointF(50, 200), QPointF(150, 600)));
    // An empty point list or an empty rect gives a null rect, not a box at the origin.
    EXPECT_EQ(overlayBounds(boxOf(OverlayKind::rect, QRectF()), size), QRectF());
}

TEST_F(OverlayPaintingTest, ACopyOwnsItsPoints)
{
    PageOverlay ink = pointsOf(OverlayKind::ink, {{0.1, 0.1}});
    // The copy keeps the id but gets its own points, so appending and translating it leave the
    // source alone.
    PageOverlay copy = ink.copy();
    EXPECT_EQ(copy.id, ink.id);
    copy.points.append({0.2, 0.2});
    copy.translate({0.1, 0});
    EXPECT_EQ(ink.points, QList<QPointF>({{0.1, 0.1}}));
    EXPECT_EQ(copy.points, QList<QPointF>({{0.2, 0.1}, {0.3, 0.2}}));
    // Ids only go up, so an overlay made later has a larger id.
    EXPECT_GT(PageOverlay(OverlayKind::rect).id, ink.id) << "new overlays take fresh ids";
}

TEST(OverlayGeometry, ResizeByHandle)
{
    struct Case {
        const char *what;
        OverlayKind kind;
        QRectF rect;
        int handle;
        QPointF delta;
        QRectF expected;
    };
    const QRectF box(QPointF(0.2, 0.2), QPointF(0.4, 0.3));
    const QRectF picture(QPointF(0.2, 0.2), QPointF(0.6, 0.4)); // aspect 2:1
    // Handles are numbered 0 top-left, 1 top-right and 3 bottom-right. A rect resize stops 0.01
    // short of the opposite corner and is clamped to the page. A picture keeps its 2:1 aspect with
    // the width leading: moving handle 0 by (0.2, 0.3) leaves width 0.2 and height 0.1, and width
    // never goes under 0.04, so height never goes under 0.02.
    const Case cases[] = {
        {"bottom-right grows", OverlayKind::rect, box, 3, {0.1, 0.1}, QRectF(QPointF(0.2, 0.2), QPointF(0.5, 0.4))},
        {"top-left past the far corner stops 0.01 short", OverlayKind::rect, box, 0, {0.5, 0.5},
         QRectF(QPointF(0.39, 0.29), QPointF(0.4, 0.3))},
        {"top-right past the page edge", OverlayKind::highlight, box, 1, {0.9, -0.5},
         QRectF(QPointF(0.2, 0.0), QPointF(1.0, 0.3))},
        {"picture top-left keeps the far corner and aspect", OverlayKind::image, picture, 0, {0.2, 0.3},
         QRectF(QPointF(0.4, 0.3), QPointF(0.6, 0.4))},
        {"picture no narrower than 0.04", OverlayKind::image, picture, 0, {0.9, 0},
         QRectF(QPointF(0.56, 0.38), QPointF(0.6, 0.4))},
        {"picture bottom-right follows the width", OverlayKind::image, picture, 3, {0.1, -0.3},
         QRectF(QPointF(0.2, 0.2), QPointF(0.7, 0.45))},
    };
    for (const Case &c : cases) {
        PageOverlay o(c.kind);
        o.rect = c.rect;
        const QRectF r = resizedRect(o, c.handle, c.delta);
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-9) << c.what;
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-9) << c.what;
        EXPECT_NEAR(r.right(), c.expected.right(), 1e-9) << c.what;
        EXPECT_NEAR(r.bottom(), c.expected.bottom(), 1e-9) << c.what;
    }
}

TEST(OverlayGeometry, HitsTheTopmostWithinEightPixels)
{
    const QSizeF box(500, 1000);
    PageOverlay below(OverlayKind::rect);
    below.rect = QRectF(QPointF(0.1, 0.1), QPointF(0.5, 0.5));
    PageOverlay above(OverlayKind::redact);
    above.rect = QRectF(QPointF(0.4, 0.4), QPointF(0.6, 0.6));
    const OverlayList list{below, above};
    // On a 500 x 1000 box, the point (240, 440) lies in both rects, and the later one in the list,
    // `above`, wins.
    EXPECT_EQ(hitOverlay(list, {240, 440}, box), above.id);
    EXPECT_EQ(hitOverlay(list, {100, 150}, box), below.id);
    // `below` starts at x = 50, so x = 42 is 8 pixels outside and still hits, while 41.9 misses.
    EXPECT_EQ(hitOverlay(list, {42, 150}, box), below.id) << "8 px outside still hits";
    EXPECT_EQ(hitOverlay(list, {41.9, 150}, box), std::nullopt);
    // `above` ends at x = 300, so a point exactly 8 pixels past the right edge already misses.
    EXPECT_EQ(hitOverlay(list, {308, 500}, box), std::nullopt) << "right + 8 is outside";
    EXPECT_EQ(handleRects(above, box).size(), 4);
    // Each handle is a 30-pixel square centred on a corner, and the first is centred on the
    // top-left corner (200, 400).
    EXPECT_EQ(handleRects(above, box).first(), QRectF(185, 385, 30, 30));
    // Text, points-based, stamp and note overlays have no resize handles.
    for (OverlayKind kind : {OverlayKind::text, OverlayKind::ink, OverlayKind::line, OverlayKind::arrow,
                             OverlayKind::stamp, OverlayKind::note})
        EXPECT_TRUE(handleRects(PageOverlay(kind), box).isEmpty()) << int(kind);
}
