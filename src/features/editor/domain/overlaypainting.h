#pragma once

#include "pageoverlay.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace zuvo {

// The laid-out text of a text, note or stamp overlay for a page drawn at a
// given pixel size. The text is laid out once at a fixed reference size with
// hinting off and drawn through a scale, so line breaks and widths are the
// same at every zoom and in the saved page. Pure: any thread.
class OverlayText {
public:
    OverlayText(const PageOverlay &overlay, QSizeF pageSize);

    // The wrap width in pixels (never below 1).
    double maxWidth() const { return m_maxWidth; }
    // Width of the widest line and the height of all lines, in pixels.
    QSizeF size() const { return m_size; }
    int lineCount() const { return m_lineCount; }
    // Draws with the top-left corner of the first line at `topLeft`.
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    std::shared_ptr<QTextLayout> m_layout;
    QColor m_color;
    double m_scale = 1;    // page pixels per reference pixel
    double m_lineStep = 0; // reference pixels from one line to the next
    double m_maxWidth = 1;
    QSizeF m_size;
    int m_lineCount = 0;
};

// The text of `overlay` laid out for a page of `pageSize` pixels.
OverlayText _textPainter(const PageOverlay &overlay, QSizeF pageSize);

// The overlay's box in pixels of a page drawn at `pageSize`. Any thread.
QRectF overlayBounds(const PageOverlay &overlay, QSizeF pageSize);

// Paints the overlays over a page drawn at `pageSize`, in list order (later
// ones cover earlier ones), in page pixels from the page's top-left corner.
// Pure and reentrant (the save hands it to the page compositor's workers);
// highlights multiply, so the canvas must already hold the page.
void paintOverlays(QPainter &canvas, QSizeF pageSize, const OverlayList &overlays);

// What the editor's canvas shows over the page.
struct OverlayCanvasScene {
    QList<QRectF> blocks; // text blocks (page fractions) outlined in Edit text
    QColor blockColor;
    OverlayList overlays;
    std::optional<int> selectedId;
    QColor selectionColor;
    // The resize handles of an overlay, in pixels of the page box.
    std::function<QList<QRectF>(const PageOverlay &, QSizeF)> handlesOf;
};

// The editor canvas: the overlays, the block outlines, then the selection
// frame with its handles, over a page box of `boxSize` logical pixels.
void paintOverlayCanvas(QPainter &canvas, QSizeF boxSize, const OverlayCanvasScene &scene);

} // namespace zuvo
