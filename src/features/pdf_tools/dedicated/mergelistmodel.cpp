/*
 * Holds the merge list for the view and keeps its roles current. append, remove and move wrap each
 * change in the base class's insert, remove or move notices. position and rowKey come from the row
 * index, so after a remove or move the shifted rows get dataChanged for those two roles.
 * retranslate refreshes only the detail text. The list is replaced only after a move is known to
 * succeed.
 */
#include "mergelistmodel.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "features/pdf_tools/listmove.h"

#include <numeric>

namespace zuvo {

int MergeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant MergeListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and indexes under a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MergeItem &item = m_items.at(index.row());
    switch (role) {
    case NameRole:
        return item.name;
    case DetailRole:
        return L10n::instance().current().mergeRowDetail(item.pageCount, formatBytes(item.bytes.size()));
    case PositionRole:
        return index.row() + 1;
    case RowKeyRole:
        // "a.pdf" at row 2 with 1200 bytes gives "a.pdf-2-1200"; the same file twice differs by
        // its row.
        return QStringLiteral("%1-%2-%3").arg(item.name).arg(index.row()).arg(item.bytes.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> MergeListModel::roleNames() const
{
    return {{NameRole, "name"}, {DetailRole, "detail"}, {PositionRole, "position"}, {RowKeyRole, "rowKey"}};
}

int MergeListModel::totalPages() const
{
    // The sum of page counts; 0 for an empty list.
    return std::accumulate(m_items.cbegin(), m_items.cend(), 0,
                           [](int sum, const MergeItem &item) { return sum + item.pageCount; });
}

void MergeListModel::append(const QList<MergeItem> &items)
{
    // An empty batch would give beginInsertRows a last row before its first.
    if (items.isEmpty())
        return;
    const int first = int(m_items.size());
    // With 3 rows, appending 2 inserts rows 3 to 4.
    beginInsertRows({}, first, first + int(items.size()) - 1);
    m_items << items;
    endInsertRows();
}

bool MergeListModel::remove(int row)
{
    if (row < 0 || row >= m_items.size())
        return false;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    // The rows below moved up: their positions and keys changed.
    if (row < m_items.size())
        emit dataChanged(index(row), index(int(m_items.size()) - 1), {PositionRole, RowKeyRole});
    return true;
}

bool MergeListModel::move(int from, int to)
{
    // Moved on a copy: a refused move leaves the list and views untouched, and beginMoveRows must
    // come before the list changes.
    QList<MergeItem> moved = m_items;
    if (!moveItem(moved, from, to))
        return false;
    beginMoveRows({}, from, from, {}, moveDestinationRow(from, to));
    m_items = std::move(moved);
    endMoveRows();
    // Every row between the two ends shifted by one.
    emit dataChanged(index(std::min(from, to)), index(std::max(from, to)), {PositionRole, RowKeyRole});
    return true;
}

void MergeListModel::retranslate()
{
    // Skipped when empty, which would give an index of -1.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {DetailRole});
}

} // namespace zuvo
