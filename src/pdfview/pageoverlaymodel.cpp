/*
 * Exposes the pages shown and their screen rectangles as a flat list model with the roles page and
 * pageRect. update merges a new page-ordered list into the rows, removing, inserting or only
 * signalling a changed rectangle. As a result, a page that stays shown keeps its row and its
 * delegates.
 */
#include "pageoverlaymodel.h"

namespace zuvo {

int PageOverlayModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PageOverlayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries[index.row()];
    switch (role) {
    case PageRole: return e.page;
    case PageRectRole: return e.rect;
    default: return {};
    }
}

QHash<int, QByteArray> PageOverlayModel::roleNames() const
{
    return {{PageRole, "page"}, {PageRectRole, "pageRect"}};
}

void PageOverlayModel::update(const QList<Entry> &entries)
{
    // Both lists are in page order: walk them together.
    int row = 0;
    for (const Entry &e : entries) {
        // Rows whose page comes before the next new entry are no longer shown and are removed one
        // at a time. This relies on both lists being in ascending page order.
        while (row < m_entries.size() && m_entries[row].page < e.page) {
            beginRemoveRows({}, row, row);
            m_entries.removeAt(row);
            endRemoveRows();
        }
        if (row < m_entries.size() && m_entries[row].page == e.page) {
            // For the same page, only a changed rectangle is signalled, and only with
            // PageRectRole.
            if (m_entries[row].rect != e.rect) {
                m_entries[row].rect = e.rect;
                emit dataChanged(index(row), index(row), {PageRectRole});
            }
        } else {
            beginInsertRows({}, row, row);
            m_entries.insert(row, e);
            endInsertRows();
        }
        ++row;
    }
    // Rows left after the last new entry are removed in one block.
    if (row < m_entries.size()) {
        beginRemoveRows({}, row, int(m_entries.size()) - 1);
        m_entries.resize(row);
        endRemoveRows();
    }
}

} // namespace zuvo
