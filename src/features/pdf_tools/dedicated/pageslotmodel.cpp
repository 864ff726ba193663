/*
 * Keeps the result's page order as a flat list of PageSlot values and reports every edit to
 * attached views through the matching QAbstractListModel signal, so a grid can move, update or
 * drop single tiles instead of rebuilding them all. countChanged fires only when the row count can
 * differ: on a reset to a new size and on each removal, never on a move or a turn.
 */
#include "pageslotmodel.h"

#include "features/pdf_tools/listmove.h"

namespace zuvo {
namespace {

// Wraps any sum, negative ones included, into 0 to 3: 3 + 1 gives 0, and 3 + (-5) gives -2, then
// -2 + 4 = 2.
int addTurns(int turns, int more) { return (((turns + more) % 4) + 4) % 4; }

} // namespace

PageSlotModel::PageSlotModel(QObject *parent) : QAbstractListModel(parent) {}

void PageSlotModel::resetTo(int pageCount)
{
    const int before = int(m_slots.size());
    beginResetModel();
    m_slots.clear();
    for (int page = 1; page <= pageCount; ++page)
        m_slots.append(PageSlot{page, 0});
    endResetModel();
    if (before != m_slots.size())
        emit countChanged();
}

bool PageSlotModel::move(int from, int to)
{
    // The move is tried on a copy first, so a refused move sends no begin signal and leaves the
    // list as it was.
    QList<PageSlot> moved = m_slots;
    if (!moveItem(moved, from, to))
        return false;
    beginMoveRows({}, from, from, {}, moveDestinationRow(from, to));
    m_slots = std::move(moved);
    endMoveRows();
    return true;
}

bool PageSlotModel::turn(int index, int turns)
{
    if (index < 0 || index >= m_slots.size())
        return false;
    m_slots[index].quarterTurns = addTurns(m_slots[index].quarterTurns, turns);
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {QuarterTurnsRole});
    return true;
}

void PageSlotModel::turnAll(int turns)
{
    // Without this check an empty list would report the range 0 to -1.
    if (m_slots.isEmpty())
        return;
    for (PageSlot &slot : m_slots)
        slot.quarterTurns = addTurns(slot.quarterTurns, turns);
    emit dataChanged(index(0), index(int(m_slots.size()) - 1), {QuarterTurnsRole});
}

bool PageSlotModel::remove(int index)
{
    if (index < 0 || index >= m_slots.size())
        return false;
    beginRemoveRows({}, index, index);
    m_slots.removeAt(index);
    endRemoveRows();
    emit countChanged();
    return true;
}

int PageSlotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size());
}

QVariant PageSlotModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_slots.size())
        return {};
    const PageSlot &slot = m_slots.at(index.row());
    switch (role) {
    case PageRole:
        return slot.page;
    case QuarterTurnsRole:
        return slot.quarterTurns;
    }
    return {};
}

QHash<int, QByteArray> PageSlotModel::roleNames() const
{
    return {{PageRole, "page"}, {QuarterTurnsRole, "quarterTurns"}};
}

} // namespace zuvo
