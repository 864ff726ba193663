#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace zuvo {

// Where the tour puts its hole and card, in the tour layer's coordinates
// (the logical pixels pages are laid out in). Pure functions.
struct TourInsets {
    qreal top = 0;
    qreal bottom = 0;
};

struct TourLayout {
    QRectF hole;      // the target grown by 8, cut to the window less 8
    qreal cardLeft = 0;
    qreal cardTop = 0;
    qreal cardWidth = 0;
};

namespace tourgeometry {

constexpr qreal kMargin = 8;         // bounds inside the view, and hole growth
constexpr qreal kCardGap = 14;       // between hole and card
constexpr qreal kCardPlacementHeight = 190; // the card as placement assumes it
constexpr qreal kCardRoom = 204;     // room a side needs to take the card
constexpr qreal kCardMaxWidth = 320;
constexpr qreal kRevealAlignment = 0.12;

// The view less 8 on each side and the safe-area insets.
QRectF bounds(const QSizeF &view, TourInsets insets);
// The target grown by 8 and cut to the bounds; a point at the bounds'
// centre when nothing of it is left.
QRectF hole(const QRectF &target, const QSizeF &view, TourInsets insets);
// W - 32 on views narrower than 352, else 320.
qreal cardWidth(qreal viewWidth);
// Below the hole when 204 fit there, else above it, else at the bounds'
// foot, taking the card as 190 high.
qreal cardTop(const QRectF &hole, const QRectF &bounds);
TourLayout layout(const QRectF &target, const QSizeF &view, TourInsets insets);

// The target needs no scrolling: it exists and clears 60 at the top and
// 110 at the bottom (past the insets).
bool sitsComfortably(const std::optional<QRectF> &target, qreal viewHeight, TourInsets insets);
// The scroll offset that leaves 0.12 of the free viewport above the target,
// kept within the content. Positions along the scrolling axis, in content
// coordinates.
qreal revealOffset(qreal targetStart, qreal targetExtent, qreal viewportExtent, qreal contentExtent,
                   qreal origin = 0);

} // namespace tourgeometry
} // namespace zuvo
