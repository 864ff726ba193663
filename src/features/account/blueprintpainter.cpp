/*
 * Paints the sign-in intro as a pure function of progress t in 0..1. Each element maps t through
 * seg to its own phase, eases it and draws that much of itself, so any t can be painted with no
 * earlier state. layoutOf places the window frame and the document from the panel size alone.
 * penTip follows the same outlines and progress functions the strokes use, so the nib sits on the
 * end of the line being drawn. BlueprintPainter holds t and repaints on each change, while the
 * free functions can also be called with t directly.
 */
#include "blueprintpainter.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace blueprint {

namespace {

const QColor kInk(0xF7, 0xE9, 0xEB);
const QColor kBrand(0xE5, 0x20, 0x2A);
const QColor kBright(0xFF, 0x5A, 0x63);

double easeInOut(double p) { return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(p); }
double easeOut(double p) { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(p); }
double back(double p) { return QEasingCurve(QEasingCurve::OutBack).valueForProgress(p); }

// Scales the colour's existing alpha rather than replacing it, so an already translucent colour
// stays proportionally fainter; the product is clamped to 0..1.
QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(std::clamp(colour.alphaF() * opacity, 0.0, 1.0));
    return colour;
}

QPen mainPen(double width = 2, const QColor &colour = kInk)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen thinPen() { return QPen(withOpacity(kInk, 0.85), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Both rectangles are in item pixels, and the document sits inside the frame.
struct Layout {
    QRectF frame; // R
    QRectF document; // D
};

Layout layoutOf(QSizeF size)
{
    const double w = size.width(), h = size.height();
    // The frame takes 76% of the width and 42% of the height; the document is offset from the
    // frame's corner by fixed pixels, not by a fraction. For 1000×600 the frame is (120, 156,
    // 760×252) and the document (230, 212, 228×156.24).
    const QRectF r(0.12 * w, 0.26 * h, 0.76 * w, 0.42 * h);
    const QRectF d(r.left() + 110, r.top() + 56, 0.3 * r.width(), 0.62 * r.height());
    return {r, d};
}

// The frame's outline, clockwise from the left end of its top edge.
QPainterPath frameOutline(const QRectF &r)
{
    // k is the corner radius. Each arcTo with a negative sweep turns clockwise on screen, so the
    // path goes round the rectangle and ends where it began without closeSubpath.
    const double k = 18;
    QPainterPath path;
    path.moveTo(r.left() + k, r.top());
    path.lineTo(r.right() - k, r.top());
    path.arcTo(QRectF(r.right() - 2 * k, r.top(), 2 * k, 2 * k), 90, -90);
    path.lineTo(r.right(), r.bottom() - k);
    path.arcTo(QRectF(r.right() - 2 * k, r.bottom() - 2 * k, 2 * k, 2 * k), 0, -90);
    path.lineTo(r.left() + k, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * k, 2 * k, 2 * k), 270, -90);
    path.lineTo(r.left(), r.top() + k);
    path.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 180, -90);
    return path;
}

// A sheet with a folded top-right corner.
QPainterPath documentOutline(const QRectF &d)
{
    QPainterPath path;
    // Starts on the left edge 8 px below the top so the rounded corners (quadratic, with the
    // control point on the rectangle's corner) and the 22 px diagonal fold come in clockwise
    // order.
    path.moveTo(d.left(), d.top() + 8);
    path.quadTo(d.topLeft(), QPointF(d.left() + 8, d.top()));
    path.lineTo(d.right() - 22, d.top());
    path.lineTo(d.right(), d.top() + 22);
    path.lineTo(d.right(), d.bottom() - 8);
    path.quadTo(d.bottomRight(), QPointF(d.right() - 8, d.bottom()));
    path.lineTo(d.left() + 8, d.bottom());
    path.quadTo(d.bottomLeft(), QPointF(d.left(), d.bottom() - 8));
    path.closeSubpath();
    return path;
}

// The first `fraction` of the path's length, as a polyline.
void drawPartial(QPainter &painter, const QPainterPath &path, double fraction)
{
    // Nothing is drawn for a fraction of 0 or less, and the whole path for 1 or more.
    if (fraction <= 0)
        return;
    if (fraction >= 1) {
        painter.drawPath(path);
        return;
    }
    // Samples by length with pointAtPercent, about 240 segments for the whole outline and never
    // fewer than 2. Fraction 0.5 gives 120 segments of 121 points; 0.001 gives ceil(0.24) = 1,
    // raised to 2.
    const int steps = std::max(2, int(std::ceil(240 * fraction)));
    QPolygonF line;
    line.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i)
        line << path.pointAtPercent(fraction * i / steps);
    painter.drawPolyline(line);
}

// The text is centred in a box 400 px wide and twice the pixel size tall around centre, so labels
// up to that width stay centred on the point.
void label(QPainter &painter, const QString &text, QPointF centre, double opacity, int size = 12,
           const QColor &colour = kInk, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    font.setWeight(bold ? QFont::ExtraBold : QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(withOpacity(colour, opacity));
    painter.drawText(QRectF(centre.x() - 200, centre.y() - size, 400, 2 * size), Qt::AlignCenter, text);
}

// horizontalLine names the dimension line the tick ends, so the 14 px tick is drawn across it:
// vertical for a horizontal line, horizontal for a vertical one.
void tick(QPainter &painter, QPointF at, bool horizontalLine)
{
    if (horizontalLine)
        painter.drawLine(at - QPointF(0, 7), at + QPointF(0, 7));
    else
        painter.drawLine(at - QPointF(7, 0), at + QPointF(7, 0));
}

// The document outline is drawn from 0.6 to 0.8; paint and penTip share this so the nib follows
// the stroke.
double documentProgress(double t) { return easeInOut(seg(t, 0.6, 0.8)); }

} // namespace

// Values before a give 0 and after b give 1; seg(0.36, 0.22, 0.5) = 0.14 / 0.28 = 0.5.
double seg(double t, double a, double b) { return std::clamp((t - a) / (b - a), 0.0, 1.0); }
double fade(double t) { return easeInOut(seg(t, 0.84, 1)); }
double frameDrawn(double t) { return easeInOut(seg(t, 0.22, 0.5)); }
// Full until 0.82, then linear down to 0 at 0.88: t = 0.85 gives 1 - 0.5 = 0.5.
double penOpacity(double t) { return t >= 0.88 ? 0 : 1 - seg(t, 0.82, 0.88); }

std::optional<QPointF> penTip(QSizeF size, double t)
{
    // Before 0.22 the frame has not started, so there is no nib.
    if (t < 0.22)
        return std::nullopt;
    const Layout layout = layoutOf(size);
    // From 0.22 to 0.6 the nib rides the frame outline at the drawn fraction, resting at its end
    // from 0.5 until the document starts; after that it rides the document outline.
    if (t < 0.6)
        return frameOutline(layout.frame).pointAtPercent(frameDrawn(t));
    return documentOutline(layout.document).pointAtPercent(documentProgress(t));
}

void paintBackground(QPainter &painter, QSizeF size)
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, QColor(0x1B, 0x1B, 0x22));
    gradient.setColorAt(1, QColor(0x0D, 0x0D, 0x11));
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

void paint(QPainter &painter, QSizeF size, double t)
{
    const double w = size.width(), h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, size);
    const Layout layout = layoutOf(size);
    const QRectF &r = layout.frame;
    const QRectF &d = layout.document;

    // The glow and the dot grid come in over the first 20% and 14%; the positive test skips every
    // draw at t = 0.
    if (const double p = easeOut(seg(t, 0, 0.2)); p > 0) { // glow
        QRadialGradient glow(QPointF(0.92 * w, 0.05 * h), 0.62 * w);
        glow.setColorAt(0, withOpacity(kBrand, 0.55 * p));
        glow.setColorAt(1, withOpacity(kBrand, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(0.92 * w, 0.05 * h), 0.62 * w, 0.62 * w);
    }
    if (const double p = easeOut(seg(t, 0, 0.14)); p > 0) { // dot grid
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kInk, 0.2 * p));
        for (double x = 26; x < w; x += 26)
            for (double y = 26; y < h; y += 26)
                painter.drawEllipse(QPointF(x, y), 1.3, 1.3);
    }
    painter.setBrush(Qt::NoBrush);
    // The dimension lines grow to the frame's full width and height ahead of the frame; their
    // numbers fade in over the last 30% of the lines' own progress.
    if (const double p = easeInOut(seg(t, 0.08, 0.3)); p > 0) { // dimensions
        painter.setPen(thinPen());
        const QPointF hStart(r.left(), r.top() - 34), hEnd(r.left() + p * r.width(), r.top() - 34);
        painter.drawLine(hStart, hEnd);
        tick(painter, hStart, true);
        tick(painter, hEnd, true);
        const QPointF vStart(r.left() - 30, r.top()), vEnd(r.left() - 30, r.top() + p * r.height());
        painter.drawLine(vStart, vEnd);
        tick(painter, vStart, false);
        tick(painter, vEnd, false);
        if (p > 0.7) {
            const double o = seg(p, 0.7, 1);
            label(painter, QStringLiteral("1440"), QPointF(r.center().x(), r.top() - 50), o);
            painter.save();
            // Rotating about the label's centre makes the height label read bottom to top, left of
            // the frame.
            painter.translate(r.left() - 48, r.center().y());
            painter.rotate(-90);
            label(painter, QStringLiteral("900"), QPointF(0, 0), o);
            painter.restore();
        }
    }
    if (const double p = frameDrawn(t); p > 0) { // frame
        painter.setPen(mainPen(2.4));
        drawPartial(painter, frameOutline(r), p);
    }
    // The title bar line, the three window buttons and the sidebar divider grow together from 0.46
    // to 0.56, overlapping the frame's last stretch.
    if (const double p = easeOut(seg(t, 0.46, 0.56)); p > 0) { // title bar
        painter.setPen(mainPen(1.8));
        painter.drawLine(QPointF(r.left(), r.top() + 34), QPointF(r.left() + p * r.width(), r.top() + 34));
        painter.setPen(thinPen());
        for (const double x : {22.0, 38.0, 54.0})
            painter.drawEllipse(QPointF(r.left() + x, r.top() + 17), 4.2 * p, 4.2 * p);
        painter.setPen(mainPen(1.8));
        painter.drawLine(QPointF(r.left() + 70, r.top() + 34),
                         QPointF(r.left() + 70, r.top() + 34 + p * (r.height() - 34)));
    }
    // Four sidebar items start 0.035 apart, each popping in over 0.08. OutBack overshoots past 1,
    // so shrink briefly goes negative and the box grows a little past its size before settling; at
    // its start the box is inset 2 px on each side.
    for (int i = 0; i < 4; ++i) { // sidebar items
        const double start = 0.54 + 0.035 * i;
        if (t <= start)
            continue;
        const double p = back(seg(t, start, start + 0.08));
        const double shrink = 2 * (1 - p);
        painter.setPen(thinPen());
        painter.drawRoundedRect(QRectF(r.left() + 14, r.top() + 50 + 38 * i, 42, 28)
                                    .adjusted(shrink, shrink, -shrink, -shrink),
                                8, 8);
    }
    const double doc = documentProgress(t);
    if (t > 0.6) { // document
        painter.setPen(mainPen(2.4, kBright));
        drawPartial(painter, documentOutline(d), doc);
        // The text lines begin once the outline is 70% drawn. Each of the five grows in its own
        // slice of 1/5.5 of that span, so the last is full when s reaches 5/5.5 ≈ 0.91; the last
        // line is 55% as long as the others.
        const double s = seg(doc, 0.7, 1);
        painter.setPen(thinPen());
        for (int i = 0; i < 5; ++i) {
            const double grow = seg(s, i / 5.5, (i + 1) / 5.5);
            if (grow <= 0)
                continue;
            const double full = (d.width() - 32) * (i == 4 ? 0.55 : 1.0);
            const QPointF from(d.left() + 16, d.top() + 40 + 20 * i);
            painter.drawLine(from, from + QPointF(full * grow, 0));
        }
        // The PDF tag fades in while the outline goes from 55% to 90% drawn.
        if (const double q = seg(doc, 0.55, 0.9); q > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(kBrand, q));
            const QRectF tag(d.left() + 12, d.top() + 12, 46, 20);
            painter.drawRoundedRect(tag, 6, 6);
            painter.setBrush(Qt::NoBrush);
            label(painter, QStringLiteral("PDF"), tag.center(), q, 11, Qt::white, true);
        }
        // The arrow heads appear only once the shaft is 80% out, and they are drawn at the full
        // shaft length.
        if (const double e = easeOut(seg(t, 0.72, 0.82)); e > 0) { // export
            const double x0 = d.right() + 24, y = d.center().y();
            painter.setPen(mainPen(2));
            painter.drawLine(QPointF(x0, y), QPointF(x0 + 42 * e, y));
            if (e > 0.8) {
                painter.drawLine(QPointF(x0 + 42, y), QPointF(x0 + 34, y - 7));
                painter.drawLine(QPointF(x0 + 42, y), QPointF(x0 + 34, y + 7));
            }
            painter.setPen(thinPen());
            painter.drawRoundedRect(QRectF(x0 + 56, y - 34, 56 * e, 68 * e), 10, 10);
        }
    }
    if (const double p = easeOut(seg(t, 0.74, 0.86)); p > 0) { // desk
        const QPointF clock(0.16 * w, 0.82 * h);
        painter.setPen(thinPen());
        painter.drawEllipse(clock, 26 * p, 26 * p);
        painter.setPen(mainPen(2));
        painter.drawLine(clock, clock + QPointF(5 * p, -20 * p));
        painter.setPen(thinPen());
        painter.drawRect(QRectF(0.56 * w, 0.76 * h, 0.32 * w * p, 56));
        // The desk's title and its three slots appear only once the panel has almost fully grown.
        if (p > 0.9) {
            label(painter, QStringLiteral("ZUVO PDF DESK"), QPointF(0.56 * w + 56, 0.76 * h + 14), 1, 11, kInk, true);
            painter.setPen(thinPen());
            for (int i = 0; i < 3; ++i)
                painter.drawRect(QRectF(0.56 * w + 12 + 52 * i, 0.76 * h + 30, 44, 10));
        }
    }
    // The explicit t < 0.88 test hides the nib once penOpacity has reached 0.
    if (const auto tip = penTip(size, t); tip && t < 0.88) { // pen
        const double a = penOpacity(t);
        QPainterPath nib;
        nib.moveTo(0, 0);
        nib.lineTo(7, -14);
        nib.lineTo(14, -10);
        nib.lineTo(6, 6);
        nib.closeSubpath();
        painter.save();
        painter.translate(*tip);
        // The nib's point is the path's origin, so translating first puts the point on the tip and
        // the rotation turns the body about it.
        painter.rotate(40);
        painter.setBrush(withOpacity(Qt::white, a));
        painter.setPen(QPen(withOpacity(kBrand, a), 1.2));
        painter.drawPath(nib);
        painter.restore();
    }
    painter.restore();
}

} // namespace blueprint

BlueprintPainter::BlueprintPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BlueprintPainter::setT(qreal t)
{
    // Adding 1 to both sides keeps qFuzzyCompare meaningful near 0, where it would otherwise match
    // only an exact 0. An unchanged value neither notifies nor repaints.
    if (qFuzzyCompare(t + 1, m_t + 1))
        return;
    m_t = t;
    emit tChanged();
    update();
}

// The painter works in the item's logical size; the same t always gives the same picture.
void BlueprintPainter::paint(QPainter *painter) { blueprint::paint(*painter, size(), m_t); }

} // namespace zuvo
