#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

namespace zuvo {

// A filled box drawn over a page, in fractions of the page (0..1 each way).
struct PageMark {
    QRectF area;
    QColor color;
};

// Paints over the pages after they are drawn (search matches, for one).
// Asked on the interface thread for every page shown; tell the view to
// repaint with PdfView::pagePaintersChanged().
class PagePainter {
public:
    virtual ~PagePainter() = default;
    // `page` is 1-based.
    virtual void paintPage(int page, QList<PageMark> &marks) const = 0;
};

} // namespace zuvo
