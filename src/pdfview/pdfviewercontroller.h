#pragma once

#include "pagepainter.h"
#include "pdf/enginenavigation.h"
#include "pdf/viewer/viewerdocument.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class PdfView;

// A position of the view: its zoom and the layout point (in points) at its
// top-left corner. `valid` is false when there is none to give.
class PdfViewPosition {
    Q_GADGET
    QML_VALUE_TYPE(pdfViewPosition)
    Q_PROPERTY(qreal zoom MEMBER zoom)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(bool valid MEMBER valid)
public:
    qreal zoom = 1;
    qreal x = 0;
    qreal y = 0;
    bool valid = false;
    bool operator==(const PdfViewPosition &) const = default;
};

// Drives one PdfView: readiness, zoom, cover scale, zoom steps, fit
// positions and moves. Moves and zoom steps animate over 200 ms. Calls made
// before the document is ready do nothing. Interface thread.
class PdfViewerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY readyChanged)
    Q_PROPERTY(qreal currentZoom READ currentZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal coverScale READ coverScale NOTIFY zoomChanged)
    Q_PROPERTY(QVariantList outline READ outlineList NOTIFY outlineChanged)
    Q_PROPERTY(QVariantList pageSizes READ pageSizeList NOTIFY pageSizesChanged)
public:
    using QObject::QObject;

    bool isReady() const;
    int pageCount() const;
    qreal currentZoom() const;
    qreal coverScale() const;

    // The pages' displayed sizes in points and the outline, as opened. A
    // long document's outline comes after its first page (outlineChanged);
    // isOutlineLoaded() tells whether it is there yet.
    QList<QSizeF> pageSizes() const;
    QList<pdf::OutlineNode> outline() const;
    bool isOutlineLoaded() const;
    // Nodes as maps: title, page (1-based, 0 for none), children.
    QVariantList outlineList() const;
    QVariantList pageSizeList() const;
    // The document shown and the id of this load of it.
    pdf::ViewerSource source() const;
    quint64 documentId() const;
    PdfView *view() const { return m_view; }

    // One step of the zoom table in or out, around the view's centre.
    Q_INVOKABLE void zoomUp();
    Q_INVOKABLE void zoomDown();
    // Sets the zoom keeping the layout point under `viewPoint` in place.
    Q_INVOKABLE void setZoom(qreal zoom, QPointF viewPoint, bool animate = false);
    // The position where page `page` (1-based) fills the view's width, or
    // fits wholly in it; invalid before the document is ready or for a page
    // outside it.
    Q_INVOKABLE zuvo::PdfViewPosition fitWidthPosition(int page) const;
    Q_INVOKABLE zuvo::PdfViewPosition fitPagePosition(int page) const;
    // Page `page` (1-based, clamped) at its top, at the current zoom.
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void goToPosition(zuvo::PdfViewPosition position);
    // Brings `area` (fractions of page `page`, 1-based) into view.
    void goToArea(int page, const QRectF &area);

    // Painting over the pages of the view: painters are borrowed and must
    // remove themselves before they go.
    void addPagePainter(PagePainter *painter);
    void removePagePainter(PagePainter *painter);
    const QList<PagePainter *> &pagePainters() const { return m_painters; }
    // A painter's marks changed.
    void repaintPages();

    // Called by the view.
    void attach(PdfView *view);
    void documentChanged();
    void statusChanged()
    {
        emit readyChanged();
        emit pageSizesChanged();
        emit outlineChanged();
    }
    void sizesChanged() { emit pageSizesChanged(); }
    void outlineLoaded() { emit outlineChanged(); }

signals:
    void readyChanged();
    void zoomChanged();
    // The document shown was replaced (a reload, another source).
    void documentReplaced();
    // With readiness, and when a long document's pages got their own sizes
    // after it showed (until then they had the first pages' size): layouts
    // built from pageSizes() are to be built again.
    void pageSizesChanged();
    // With readiness, and when a long document's outline came after it showed.
    void outlineChanged();
    void moveFinished();

private:
    QPointer<PdfView> m_view;
    QList<PagePainter *> m_painters;
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::PdfViewPosition)
