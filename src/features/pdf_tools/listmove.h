#pragma once

#include <QList>

namespace zuvo {

// Moves the item at `from` so that it ends at `to`, `to` counted in the list
// without the moved item (what a list reports when a drag ends). False, and
// nothing moved, when either index is outside the list or the item lands
// where it was.
template <typename T> bool moveItem(QList<T> &list, qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to)
        return false;
    list.move(from, to);
    return true;
}

// The same move as QAbstractItemModel::beginMoveRows counts its destination:
// in the list that still holds the moved row, so one further when moving down.
inline int moveDestinationRow(int from, int to) { return to > from ? to + 1 : to; }

} // namespace zuvo
