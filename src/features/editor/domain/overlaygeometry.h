#pragma once

#include "pageoverlay.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace zuvo {

// Geometry of editing overlays on a page box of `box` logical pixels. Pure.

// Pixels of the page box as page fractions, clamped to the page.
QPointF normalizedPoint(QPointF pixels, QSizeF box);

// The topmost overlay whose bounds, grown by 8 pixels, hold `p`; its id.
std::optional<int> hitOverlay(const OverlayList &overlays, QPointF p, QSizeF box);

// The 30 x 30 pixel squares centred on the corners of the bounds, in the
// order top-left, top-right, bottom-left, bottom-right; none for the kinds
// that cannot be resized (text, ink, line, arrow, stamp, note).
QList<QRectF> handleRects(const PageOverlay &overlay, QSizeF box);

// The box after handle `handle` (0 top-left .. 3 bottom-right) moved by
// `delta` (fractions): pictures keep their aspect and a width of 0.04..1,
// other boxes stay at least 0.01 wide and high; every edge within 0..1.
QRectF resizedRect(const PageOverlay &overlay, int handle, QPointF delta);

// Whether a finished drawing is large enough to stay on the page.
bool drawingKept(const PageOverlay &drawing);

} // namespace zuvo
