#pragma once

#include "pdf/enginenavigation.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace zuvo {

// One row of a bookmark list: the outline flattened.
struct BookmarkEntry {
    QString title;
    int page = 0;  // 1-based; 0 when the bookmark points nowhere
    int depth = 0; // 0 for the top level
    bool operator==(const BookmarkEntry &) const = default;
};

// Depth first in document order: each node, then its children one level deeper.
QList<BookmarkEntry> flattenOutline(const QList<pdf::OutlineNode> &outline);

// The same as {title, page, depth} maps for the views.
QVariantList bookmarksToVariant(const QList<BookmarkEntry> &entries);

} // namespace zuvo
