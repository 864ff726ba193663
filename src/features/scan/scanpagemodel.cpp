/*
 * A flat list model over ScanPage values for the tile grid. Each change to the list is wrapped in
 * the model's insert, remove or dataChanged notifications, limited to the rows it touches.
 */
#include "scanpagemodel.h"

namespace zuvo {

int ScanPageModel::rowCount(const QModelIndex &parent) const
{
    // This is a flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant ScanPageModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes and indexes from other models return an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ScanPage &page = m_pages.at(index.row());
    switch (role) {
    case BytesRole: return page.bytes;
    case QuarterTurnsRole: return page.quarterTurns;
    case PositionRole: return index.row() + 1;
    default: return {};
    }
}

QHash<int, QByteArray> ScanPageModel::roleNames() const
{
    return {{BytesRole, "bytes"}, {QuarterTurnsRole, "quarterTurns"}, {PositionRole, "position"}};
}

void ScanPageModel::append(const QList<QByteArray> &photos, const QStringList &names)
{
    if (photos.isEmpty())
        return;
    const int first = int(m_pages.size());
    // Appending 3 photos to 2 pages announces rows 2 to 4.
    beginInsertRows({}, first, first + int(photos.size()) - 1);
    for (qsizetype i = 0; i < photos.size(); ++i)
        m_pages.append(ScanPage{photos[i], 0, names.value(i)});
    endInsertRows();
}

bool ScanPageModel::turn(int row)
{
    if (row < 0 || row >= m_pages.size())
        return false;
    // The count wraps, so a fourth turn brings 3 back to 0.
    m_pages[row].quarterTurns = (m_pages[row].quarterTurns + 1) % 4;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {QuarterTurnsRole});
    return true;
}

bool ScanPageModel::remove(int row)
{
    if (row < 0 || row >= m_pages.size())
        return false;
    // Removing row 1 of 4 leaves 3 rows, and rows 1 and 2 then report new positions.
    beginRemoveRows({}, row, row);
    m_pages.removeAt(row);
    endRemoveRows();
    // The pages after it move up one place: their numbers change.
    if (row < m_pages.size())
        emit dataChanged(index(row), index(int(m_pages.size()) - 1), {PositionRole});
    return true;
}

} // namespace zuvo
