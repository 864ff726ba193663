/*
 * Flattens a PDF outline tree into rows with a nesting depth, and turns those rows into maps for
 * the views.
 */
#include "viewerbookmarks.h"

#include <QVariantMap>

namespace zuvo {

namespace {

void flattenInto(const QList<pdf::OutlineNode> &nodes, int depth, QList<BookmarkEntry> &out)
{
    for (const pdf::OutlineNode &node : nodes) {
        // Each node is appended before its children are visited. So A with children B and C gives
        // the rows A at depth 0, then B and C at depth 1, and an empty children list ends the
        // recursion.
        out.append({node.title, node.page, depth});
        flattenInto(node.children, depth + 1, out);
    }
}

} // namespace

QList<BookmarkEntry> flattenOutline(const QList<pdf::OutlineNode> &outline)
{
    QList<BookmarkEntry> entries;
    flattenInto(outline, 0, entries);
    return entries;
}

QVariantList bookmarksToVariant(const QList<BookmarkEntry> &entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const BookmarkEntry &e : entries)
        list.append(QVariantMap{{QStringLiteral("title"), e.title},
                                {QStringLiteral("page"), e.page},
                                {QStringLiteral("depth"), e.depth}});
    return list;
}

} // namespace zuvo
