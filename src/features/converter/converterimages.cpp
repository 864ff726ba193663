/*
 * Serves the converter's image list to the view: each entry is found by its stable id rather than
 * its row, and the data() texts (size, result, delta) are built on each request from the current
 * language. append assigns ids, and remove and clear tell the view of the change; refreshTexts
 * makes the view ask for the texts again.
 */
#include "converterimages.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"

#include <cmath>

namespace zuvo {

int percentSmaller(qint64 inputSize, qint64 outputSize)
{
    // A zero or negative input size gives 0, which keeps the division below from dividing by zero.
    if (inputSize <= 0)
        return 0;
    // For example, input 1000 and output 260 give (740 / 1000) × 100 = 74; output 1120 gives -12.
    return int(std::lround(double(inputSize - outputSize) / double(inputSize) * 100.0));
}

ConverterImages::ConverterImages(QObject *parent) : QAbstractListModel(parent) {}

int ConverterImages::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant ConverterImages::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ConverterEntry &entry = m_entries[index.row()];
    // The texts are built from the current language on each call, so re-sending the text roles is
    // enough to follow a language change.
    const AppLocalizations &t = L10n::instance().current();
    switch (role) {
    case EntryIdRole: return entry.id;
    case NameRole: return entry.name;
    case BytesRole: return entry.bytes;
    case DetailRole: {
        QString detail = formatBytes(entry.bytes.size());
        if (entry.size.isValid())
            detail += QStringLiteral("  \u00b7  %1 \u00d7 %2").arg(entry.size.width()).arg(entry.size.height());
        return detail;
    }
    case SelectedRole: return entry.selected;
    case ResultRole:
        if (!entry.outputSize)
            return QString();
        return t.converterResult() + QStringLiteral(": ") + formatBytes(*entry.outputSize) + QStringLiteral(" \u00b7 ");
    case DeltaRole: {
        if (!entry.outputSize)
            return QString();
        const int p = percentSmaller(entry.bytes.size(), *entry.outputSize);
        // A negative p picks the "larger" wording, and -p makes its number positive.
        return p >= 0 ? t.converterSmaller(QString::number(p)) : t.converterLarger(QString::number(-p));
    }
    case LargerRole:
        return entry.outputSize && percentSmaller(entry.bytes.size(), *entry.outputSize) < 0;
    }
    return {};
}

QHash<int, QByteArray> ConverterImages::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {NameRole, "name"},     {BytesRole, "bytes"},   {DetailRole, "detail"},
            {SelectedRole, "selected"}, {ResultRole, "result"}, {DeltaRole, "delta"}, {LargerRole, "larger"}};
}

void ConverterImages::append(QList<ConverterEntry> entries)
{
    if (entries.isEmpty())
        return;
    for (ConverterEntry &entry : entries)
        entry.id = m_nextId++;
    // With 2 rows already and 3 new ones, this announces rows 2 to 4; the empty check above keeps
    // the range valid.
    beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + entries.size() - 1));
    m_entries << entries;
    endInsertRows();
}

int ConverterImages::rowOf(int id) const
{
    // Linear search, because rows shift on removal while ids stay fixed.
    for (qsizetype row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].id == id)
            return int(row);
    return -1;
}

const ConverterEntry *ConverterImages::find(int id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_entries[row];
}

void ConverterImages::remove(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

void ConverterImages::clear()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void ConverterImages::refreshTexts()
{
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {DetailRole, ResultRole, DeltaRole});
}

} // namespace zuvo
