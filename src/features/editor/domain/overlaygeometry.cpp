/*
 * Hit-testing, corner handles and resizing for overlays whose positions are page fractions. Pixel
 * bounds come from overlayBounds in the painting code, so a hit or a handle lines up with what is
 * drawn. resizedRect works in fractions and takes the handle index in handleRects' corner order.
 */
#include "overlaygeometry.h"

#include "overlaypainting.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

QPointF normalizedPoint(QPointF p, QSizeF box)
{
    // The negated test also turns a NaN size into the origin, so no division by zero or NaN
    // reaches the result.
    if (!(box.width() > 0 && box.height() > 0))
        return QPointF();
    return QPointF(std::clamp(p.x() / box.width(), 0.0, 1.0), std::clamp(p.y() / box.height(), 0.0, 1.0));
}

std::optional<int> hitOverlay(const OverlayList &overlays, QPointF p, QSizeF box)
{
    // Walks from the end because paintOverlays draws in list order, so the last overlay is the one
    // on top. Right and bottom edges are exclusive.
    for (qsizetype i = overlays.size() - 1; i >= 0; --i) {
        const QRectF b = overlayBounds(overlays[i], box);
        if (b.left() - 8 <= p.x() && p.x() < b.right() + 8 && b.top() - 8 <= p.y() && p.y() < b.bottom() + 8)
            return overlays[i].id;
    }
    return std::nullopt;
}

QList<QRectF> handleRects(const PageOverlay &o, QSizeF box)
{
    switch (o.kind) {
    case OverlayKind::text:
    case OverlayKind::ink:
    case OverlayKind::line:
    case OverlayKind::arrow:
    case OverlayKind::stamp:
    case OverlayKind::note:
        return {};
    // The remaining kinds, such as rect, ellipse, image, highlight and redact, get four corner
    // squares.
    default:
        break;
    }
    const QRectF b = overlayBounds(o, box);
    auto square = [](QPointF c) { return QRectF(c.x() - 15, c.y() - 15, 30, 30); };
    return {square(b.topLeft()), square(b.topRight()), square(b.bottomLeft()), square(b.bottomRight())};
}

QRectF resizedRect(const PageOverlay &o, int handle, QPointF delta)
{
    // Handle 1 (top-right) moves the right and top edges, and handle 2 (bottom-left) moves the
    // left and bottom ones.
    const bool rightFollows = handle == 1 || handle == 3;
    const bool bottomFollows = handle == 2 || handle == 3;
    double L = o.rect.left(), T = o.rect.top(), R = o.rect.right(), B = o.rect.bottom();
    // Pictures follow only delta.x and keep the opposite corner fixed. For example, a box 0.2..0.6
    // wide and 0.1..0.3 high, dragged by handle 3 with delta.x 0.2, has a width of 0.6 and a
    // height of 0.2 / 0.4 * 0.6 = 0.3, giving 0.2..0.8 by 0.1..0.4.
    if (o.kind == OverlayKind::image) {
        const double oldWidth = R - L;
        const double w = std::clamp(rightFollows ? oldWidth + delta.x() : oldWidth - delta.x(), 0.04, 1.0);
        const double left = rightFollows ? L : R - w;
        // A zero-width picture has no aspect to keep, so its height stays as it was.
        const double h = oldWidth > 0 ? (B - T) / oldWidth * w : B - T;
        const double top = bottomFollows ? T : B - h;
        L = left;
        T = top;
        R = left + w;
        B = top + h;
    } else {
        if (rightFollows)
            R = std::max(L + 0.01, R + delta.x());
        else
            L = std::min(R - 0.01, L + delta.x());
        if (bottomFollows)
            B = std::max(T + 0.01, B + delta.y());
        else
            T = std::min(B - 0.01, T + delta.y());
    }
    // The page clamp runs after the size rules, so an edge pushed past the page stops at 0 or 1.
    return QRectF(QPointF(std::clamp(L, 0.0, 1.0), std::clamp(T, 0.0, 1.0)),
                  QPointF(std::clamp(R, 0.0, 1.0), std::clamp(B, 0.0, 1.0)));
}

bool drawingKept(const PageOverlay &d)
{
    switch (d.kind) {
    case OverlayKind::ink:
        return d.points.size() > 1;
    case OverlayKind::line:
    case OverlayKind::arrow: {
        if (d.points.size() < 2)
            return false;
        const QPointF v = d.points.last() - d.points.first();
        // The length is measured in page fractions, so one pixel across and one pixel down weigh
        // differently on a non-square page.
        return std::hypot(v.x(), v.y()) >= 0.01;
    }
    default:
        // Box kinds stay when either side reaches 0.004 of the page.
        return d.rect.width() >= 0.004 || d.rect.height() >= 0.004;
    }
}

} // namespace zuvo
