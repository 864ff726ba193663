#pragma once

#include "pdf/viewer/viewerlayout.h"

#include <QVariant>

namespace zuvo {

// The viewer screen's own page layouts, in points with `margin` around and
// between the pages. Pure, any thread.

// Pages two by two in left-aligned rows, each page centred vertically in a
// row as tall as its taller page; a last odd page stands alone at the left.
pdf::PageLayout twoPageLayout(const QList<QSizeF> &pages, double margin);

// All pages in one row, each centred vertically in a band of the tallest
// page plus a margin above and below.
pdf::PageLayout horizontalLayout(const QList<QSizeF> &pages, double margin);

// The layout as PdfView.customLayout takes it: {pages: [rect], size: size}.
QVariant layoutToVariant(const pdf::PageLayout &layout);

} // namespace zuvo
