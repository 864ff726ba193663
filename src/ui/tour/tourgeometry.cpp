/*
 * Pure functions that place the tour's hole and card and choose a scroll offset from the target
 * rectangle, view size and insets. layout combines bounds, hole, cardWidth and cardTop, while
 * sitsComfortably and revealOffset decide whether and how far to scroll.
 */
#include "tourgeometry.h"

#include <algorithm>

namespace zuvo::tourgeometry {

QRectF bounds(const QSizeF &view, TourInsets insets)
{
    return QRectF(QPointF(kMargin, insets.top + kMargin),
                  QPointF(view.width() - kMargin, view.height() - insets.bottom - kMargin));
}

QRectF hole(const QRectF &target, const QSizeF &view, TourInsets insets)
{
    const QRectF b = bounds(view, insets);
    const QRectF grown = target.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const qreal left = std::max(grown.left(), b.left());
    const qreal top = std::max(grown.top(), b.top());
    const qreal right = std::min(grown.right(), b.right());
    const qreal bottom = std::min(grown.bottom(), b.bottom());
    // A grown target lying wholly outside the bounds, such as one above the top edge, collapses to
    // a zero-size point at the bounds' centre instead of an inverted rectangle.
    if (left >= right || top >= bottom)
        return QRectF(b.center(), QSizeF(0, 0));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

qreal cardWidth(qreal viewWidth)
{
    // E.g. a 300-wide view gives 268, and a 400-wide one gives 320.
    return viewWidth - 32 < kCardMaxWidth ? viewWidth - 32 : kCardMaxWidth;
}

qreal cardTop(const QRectF &hole, const QRectF &bounds)
{
    if (bounds.bottom() - hole.bottom() >= kCardRoom)
        return hole.bottom() + kCardGap;
    if (hole.top() - bounds.top() >= kCardRoom)
        return hole.top() - kCardGap - kCardPlacementHeight;
    // Neither side has 204 free, so the card is pinned to the bounds' foot and may cover the hole.
    return bounds.bottom() - kCardPlacementHeight;
}

TourLayout layout(const QRectF &target, const QSizeF &view, TourInsets insets)
{
    TourLayout l;
    l.hole = hole(target, view, insets);
    l.cardWidth = cardWidth(view.width());
    l.cardLeft = (view.width() - l.cardWidth) / 2;
    l.cardTop = cardTop(l.hole, bounds(view, insets));
    return l;
}

bool sitsComfortably(const std::optional<QRectF> &target, qreal viewHeight, TourInsets insets)
{
    return target && target->top() >= insets.top + 60 && target->bottom() <= viewHeight - insets.bottom - 110;
}

qreal revealOffset(qreal targetStart, qreal targetExtent, qreal viewportExtent, qreal contentExtent, qreal origin)
{
    // E.g. target at 1000, 100 high, in a 600 viewport: 1000 - 0.12 * 500 = 940.
    const qreal wanted = targetStart - kRevealAlignment * (viewportExtent - targetExtent);
    // Content shorter than the viewport makes maxOffset equal origin, so the clamp returns origin.
    const qreal maxOffset = std::max(origin, origin + contentExtent - viewportExtent);
    return std::clamp(wanted, origin, maxOffset);
}

} // namespace zuvo::tourgeometry
