/*
 * Places page sizes into rectangles for custom view modes, advancing a running y (rows of two) or
 * x (one row) by each page plus the margin. The final cursor and the widest or tallest extent give
 * the total size.
 */
#include "viewerpagelayouts.h"

#include <QVariantMap>

#include <algorithm>

namespace zuvo {

pdf::PageLayout twoPageLayout(const QList<QSizeF> &pages, double margin)
{
    pdf::PageLayout layout;
    double y = margin;
    // Starts at zero, so an empty page list gives a size of 0 by margin.
    double widest = 0;
    for (qsizetype i = 0; i < pages.size(); i += 2) {
        const QSizeF left = pages[i];
        const bool hasRight = i + 1 < pages.size();
        const QSizeF right = hasRight ? pages[i + 1] : QSizeF();
        const double rowHeight = std::max(left.height(), hasRight ? right.height() : 0.0);
        // Example with margin 10, a left page of 100x200 and a right page of 120x150. The row is
        // 200 tall, so the left page sits at (10,10), the right page at (120,35), and the layout
        // becomes 250x220.
        layout.pages.append(QRectF(margin, y + (rowHeight - left.height()) / 2, left.width(), left.height()));
        double rowRight = margin + left.width();
        if (hasRight) {
            const double x = rowRight + margin;
            layout.pages.append(QRectF(x, y + (rowHeight - right.height()) / 2, right.width(), right.height()));
            rowRight = x + right.width();
        }
        widest = std::max(widest, rowRight + margin);
        y += rowHeight + margin;
    }
    layout.size = QSizeF(widest, y);
    return layout;
}

pdf::PageLayout horizontalLayout(const QList<QSizeF> &pages, double margin)
{
    pdf::PageLayout layout;
    double maxHeight = 0;
    for (const QSizeF &p : pages)
        maxHeight = std::max(maxHeight, p.height());
    double x = margin;
    for (const QSizeF &p : pages) {
        // Example with margin 10 and heights 200 and 100. The band is 220 tall, so the pages sit
        // at y 10 and 60.
        layout.pages.append(QRectF(x, (maxHeight + 2 * margin - p.height()) / 2, p.width(), p.height()));
        x += p.width() + margin;
    }
    layout.size = QSizeF(x, maxHeight + 2 * margin);
    return layout;
}

QVariant layoutToVariant(const pdf::PageLayout &layout)
{
    QVariantList rects;
    for (const QRectF &r : layout.pages)
        rects.append(r);
    // The QVariantMap keys are what the view reads, so renaming them breaks the binding.
    return QVariantMap{{QStringLiteral("pages"), rects}, {QStringLiteral("size"), layout.size}};
}

} // namespace zuvo
