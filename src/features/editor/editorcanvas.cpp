/*
 * Paints the editor's page box inside a Qt Quick item: a layered shadow, white paper, the last
 * rendered picture of the shown page, then the overlays, block outlines and selection through
 * paintOverlayCanvas. The controller's changed and pageImageChanged signals schedule a repaint,
 * and so does each setter. The setters ignore values that have not changed.
 */
#include "editorcanvas.h"

#include "features/editor/domain/overlaygeometry.h"
#include "features/editor/domain/overlaypainting.h"
#include "editorcontroller.h"

#include <QPainter>

namespace zuvo {

EditorCanvas::EditorCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EditorCanvas::setController(EditorController *controller)
{
    if (controller == m_controller)
        return;
    // The old controller's connections are dropped before reconnecting, so a replaced controller
    // no longer triggers repaints of this item.
    disconnect(m_changed);
    disconnect(m_imageChanged);
    m_controller = controller;
    if (controller) {
        m_changed = connect(controller, &EditorController::changed, this, [this] { update(); });
        m_imageChanged = connect(controller, &EditorController::pageImageChanged, this, [this] { update(); });
    }
    emit controllerChanged();
    update();
}

void EditorCanvas::setBoxRect(const QRectF &rect)
{
    if (rect == m_boxRect)
        return;
    m_boxRect = rect;
    emit boxRectChanged();
    update();
}

void EditorCanvas::setAccent(const QColor &color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    emit accentChanged();
    update();
}

void EditorCanvas::paint(QPainter *painter)
{
    // Nothing is drawn until the document has opened and a page box is placed.
    if (!m_controller || !m_controller->ready() || m_boxRect.isEmpty())
        return;
    const QSizeF box = m_boxRect.size();
    painter->save();
    painter->translate(m_boxRect.topLeft());
    if (m_shadowEnabled) {
        // A soft shadow (black 0.18, offset (0, 3), blur 10) from stacked boxes.
        constexpr int kLayers = 5;
        painter->setPen(Qt::NoPen);
        for (int k = 0; k < kLayers; ++k) {
            // The growth runs 4, 2, 0, -2, -4 for k = 0..4. Each layer adds 0.18/5 of black, so
            // the stacked boxes darken towards the page edge.
            const double grow = 5 - 10.0 * (k + 0.5) / kLayers;
            painter->setBrush(QColor(0, 0, 0, int(255 * 0.18 / kLayers)));
            painter->drawRect(QRectF(QPointF(0, 3), box).adjusted(-grow, -grow, grow, grow));
        }
    }
    const QRectF page(QPointF(0, 0), box);
    painter->fillRect(page, Qt::white);
    // The clip keeps the stretched page picture inside the box. It is switched off again before
    // the overlay scene is painted.
    painter->setClipRect(page);
    // Only a picture of the page now shown is drawn. One rendered at another size is stretched to
    // fill the box.
    if (m_controller->pageImagePage() == m_controller->page() && !m_controller->pageImage().isNull()) {
        // The last picture of this page, scaled until the one for this size arrives.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(page, m_controller->pageImage());
    }
    OverlayCanvasScene scene;
    scene.blocks = m_controller->shownBlocks();
    scene.blockColor = m_accent;
    scene.overlays = m_controller->currentOverlays();
    scene.selectedId = m_controller->selectedId();
    scene.selectionColor = m_accent;
    scene.handlesOf = &handleRects;
    painter->setClipping(false);
    paintOverlayCanvas(*painter, box, scene);
    painter->restore();
}

} // namespace zuvo
