/*
 * Relays between QML and one attached PdfView. attach() keeps the view in a guarded pointer,
 * forwards its zoom and move signals, and announces the properties as changed. The view then calls
 * documentChanged(), statusChanged() and the other hooks so QML reads the values again. Page, size
 * and outline queries and every move check isReady() first, so before the document is ready they
 * give empty lists, zero or defaults, or do nothing. Moves go through the view's moveTo() with
 * states that pdf helpers build from the view's layout, size and margin. Callers' page numbers are
 * 1-based and become 0-based indices here.
 */
#include "pdfviewercontroller.h"

#include "pdfview.h"

namespace zuvo {

using pdf::ViewState;

namespace {

// valid is set true because only computed states come through here; the cases that fail return a
// default PdfViewPosition instead.
PdfViewPosition toPosition(const ViewState &s) { return {s.zoom, s.origin.x(), s.origin.y(), true}; }

// Recurses once per outline level, so children nest as lists of the same maps; an empty node list
// gives an empty list.
QVariantList toList(const QList<pdf::OutlineNode> &nodes)
{
    QVariantList list;
    for (const pdf::OutlineNode &n : nodes)
        list.append(QVariantMap{{QStringLiteral("title"), n.title},
                                {QStringLiteral("page"), n.page},
                                {QStringLiteral("children"), toList(n.children)}});
    return list;
}

} // namespace

void PdfViewerController::attach(PdfView *view)
{
    // Disconnecting the previous view first keeps a second attach from leaving two views' signals
    // feeding this controller.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view) {
        connect(m_view, &PdfView::zoomChanged, this, &PdfViewerController::zoomChanged);
        connect(m_view, &PdfView::moveFinished, this, &PdfViewerController::moveFinished);
    }
    // These go out even when view is null, so QML drops the values it read from the old view:
    // ready falls to false and currentZoom back to 1.0.
    emit readyChanged();
    emit outlineChanged();
    emit zoomChanged();
}

void PdfViewerController::addPagePainter(PagePainter *painter)
{
    // The contains check keeps a painter from being listed twice; removeAll drops every copy
    // anyway.
    if (!m_painters.contains(painter))
        m_painters.append(painter);
    repaintPages();
}

void PdfViewerController::removePagePainter(PagePainter *painter)
{
    m_painters.removeAll(painter);
    repaintPages();
}

void PdfViewerController::repaintPages()
{
    if (m_view)
        m_view->pagePaintersChanged();
}

void PdfViewerController::documentChanged()
{
    // documentReplaced comes before the readiness, size and outline signals, so listeners hear of
    // the replacement before they are told to read the new values.
    emit documentReplaced();
    emit readyChanged();
    emit pageSizesChanged();
    emit outlineChanged();
}

bool PdfViewerController::isReady() const { return m_view && m_view->status() == PdfView::Status::Ready; }
int PdfViewerController::pageCount() const { return isReady() ? m_view->pageCount() : 0; }
qreal PdfViewerController::currentZoom() const { return m_view ? m_view->zoom() : 1.0; }
qreal PdfViewerController::coverScale() const { return m_view ? m_view->coverScale() : 0.0; }

QList<QSizeF> PdfViewerController::pageSizes() const
{
    return isReady() ? m_view->document().pageSizes : QList<QSizeF>();
}

QList<pdf::OutlineNode> PdfViewerController::outline() const
{
    return isReady() ? m_view->document().outline : QList<pdf::OutlineNode>();
}

bool PdfViewerController::isOutlineLoaded() const { return isReady() && m_view->document().outlineLoaded; }

// Empty when not ready, since outline() then gives an empty list.
QVariantList PdfViewerController::outlineList() const { return toList(outline()); }

QVariantList PdfViewerController::pageSizeList() const
{
    QVariantList list;
    for (const QSizeF &s : pageSizes())
        list.append(s);
    return list;
}

pdf::ViewerSource PdfViewerController::source() const { return m_view ? m_view->source() : pdf::ViewerSource(); }

quint64 PdfViewerController::documentId() const { return m_view ? m_view->documentId() : 0; }

void PdfViewerController::zoomUp()
{
    if (!isReady())
        return;
    // The view's centre in view coordinates is the point the step keeps in place.
    const QPointF centre(m_view->width() / 2, m_view->height() / 2);
    // The step is taken from the target zoom, for the same reason setZoom anchors on
    // targetState().
    setZoom(pdf::nextZoomStep(m_view->targetState().zoom, coverScale(), true), centre, true);
}

void PdfViewerController::zoomDown()
{
    if (!isReady())
        return;
    const QPointF centre(m_view->width() / 2, m_view->height() / 2);
    setZoom(pdf::nextZoomStep(m_view->targetState().zoom, coverScale(), false), centre, true);
}

void PdfViewerController::setZoom(qreal zoom, QPointF viewPoint, bool animate)
{
    // !(zoom > 0) also turns away NaN, which a plain zoom <= 0 test would let through.
    if (!isReady() || !(zoom > 0))
        return;
    const qreal clamped = pdf::clampZoom(zoom, coverScale());
    // Steps pressed during a move build on where it is going.
    m_view->moveTo(pdf::zoomAround(m_view->targetState(), clamped, viewPoint), animate);
}

PdfViewPosition PdfViewerController::fitWidthPosition(int page) const
{
    // Valid pages are 1 to pageCount and page - 1 is the layout index; any other page gives an
    // invalid position.
    if (!isReady() || page < 1 || page > pageCount())
        return {};
    return toPosition(pdf::fitWidthState(m_view->layout(), page - 1, m_view->viewSize(), m_view->margin()));
}

PdfViewPosition PdfViewerController::fitPagePosition(int page) const
{
    if (!isReady() || page < 1 || page > pageCount())
        return {};
    const auto state = pdf::fitPageState(m_view->layout(), page - 1, m_view->viewSize(), m_view->margin());
    // When fitPageState gives no state, the answer is invalid, as it is for a page out of range.
    return state ? toPosition(*state) : PdfViewPosition();
}

void PdfViewerController::goToPage(int page)
{
    if (!isReady())
        return;
    // Unlike the fit methods, this clamps the page: page 0 goes to page 1, and page 99 of a
    // 10-page document goes to page 10, index 9. It keeps the view's current zoom.
    const int index = std::clamp(page, 1, pageCount()) - 1;
    m_view->moveTo(pdf::pageState(m_view->layout(), index, m_view->zoom(), m_view->viewSize(), m_view->margin()),
                   true);
}

void PdfViewerController::goToPosition(PdfViewPosition position)
{
    if (!isReady() || !position.valid)
        return;
    // The braces build a ViewState from zoom and origin, the reverse of toPosition.
    m_view->moveTo({position.zoom, {position.x, position.y}}, true);
}

void PdfViewerController::goToArea(int page, const QRectF &area)
{
    if (!isReady() || page < 1 || page > pageCount())
        return;
    const QRectF r = m_view->layout().pages[page - 1];
    // area is in fractions of the page. For a page rectangle at (0, 1000) sized 600x800, the area
    // (0.5, 0.25, 0.1, 0.1) becomes the layout rectangle (300, 1200, 60, 80).
    const QRectF inLayout(r.x() + area.x() * r.width(), r.y() + area.y() * r.height(), area.width() * r.width(),
                          area.height() * r.height());
    // revealState starts from viewState(), the current state, and not from targetState().
    m_view->moveTo(pdf::revealState(m_view->viewState(), inLayout, m_view->viewSize(), m_view->layout().size), true);
}

} // namespace zuvo
