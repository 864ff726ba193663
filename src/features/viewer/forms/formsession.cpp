/*
 * Holds one row per form widget and keeps the widgets of one field in step. Each editor call
 * (setText, tap, choose) first passes editable(). It then changes every twin found by fieldId,
 * emits dataChanged for those rows, and marks the session dirty through edited(). Typed texts live
 * in m_texts, keyed by field id and seeded from the values in the constructor. They reach the
 * fields' values only when commit() copies them, and commit() neither sets dirty nor emits
 * changed().
 */
#include "formsession.h"

#include <algorithm>
#include <stdexcept>

namespace zuvo {

FormSession::FormSession(QList<PdfFormField> fields, QByteArray bytes, QObject *parent)
    : QAbstractListModel(parent), m_fields(std::move(fields)), m_bytes(std::move(bytes))
{
    // Seeded once per field id. The first widget's value wins, so twins read with different values
    // all show that one text.
    for (const PdfFormField &f : std::as_const(m_fields))
        if (f.type == PdfFormFieldType::text && !m_texts.contains(f.fieldId))
            m_texts.insert(f.fieldId, f.value);
}

int FormSession::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant FormSession::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fields.size())
        return {};
    const PdfFormField &f = m_fields[index.row()];
    switch (role) {
    case PageRole: return f.page;
    case KeyRole: return f.key();
    case TypeRole: return int(f.type);
    case ValueRole: return f.value;
    case CheckedRole: return f.checked;
    // Text rows read the shared entry by field id, so twins show the same text; other rows give an
    // empty string.
    case TextRole: return f.type == PdfFormFieldType::text ? m_texts.value(f.fieldId) : QString();
    case OptionsRole: return f.opts;
    case MultiLineRole: return f.ml;
    case PasswordRole: return f.pwd;
    case FillableRole: return f.fillable();
    case RowRole: return index.row();
    default: return {};
    }
}

QHash<int, QByteArray> FormSession::roleNames() const { return roles(); }

QHash<int, QByteArray> FormSession::roles()
{
    return {{PageRole, "page"},           {KeyRole, "fieldKey"},     {TypeRole, "fieldType"},
            {ValueRole, "value"},         {CheckedRole, "checked"},  {TextRole, "text"},
            {OptionsRole, "options"},     {MultiLineRole, "multiLine"}, {PasswordRole, "password"},
            {FillableRole, "fillable"},   {RowRole, "row"}};
}

void FormSession::setDirty(bool dirty)
{
    // The early return makes dirtyChanged fire only when the flag really flips.
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged();
}

bool FormSession::hasFillable() const
{
    return std::any_of(m_fields.cbegin(), m_fields.cend(), [](const PdfFormField &f) { return f.fillable(); });
}

QList<int> FormSession::onPage(int page) const
{
    QList<int> rows;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].page == page && m_fields[i].fillable())
            rows.append(i);
    return rows;
}

QString FormSession::text(int row) const
{
    if (row < 0 || row >= m_fields.size() || m_fields[row].type != PdfFormFieldType::text)
        throw std::logic_error("FormSession::text: not a text field");
    return m_texts.value(m_fields[row].fieldId);
}

bool FormSession::editable(int row, std::initializer_list<PdfFormFieldType> types) const
{
    // The row must be in range and fillable, and its type must be one of `types`; for example,
    // tap() on a text row stops here.
    if (row < 0 || row >= m_fields.size() || !m_fields[row].fillable())
        return false;
    return std::find(types.begin(), types.end(), m_fields[row].type) != types.end();
}

QList<int> FormSession::twinsOf(int row) const
{
    QList<int> rows;
    // Matches on fieldId, so the list includes `row` itself; a field with one widget gives just
    // that row.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].fieldId == m_fields[row].fieldId)
            rows.append(i);
    return rows;
}

void FormSession::changedRows(const QList<int> &rows, const QList<int> &roles)
{
    for (int r : rows)
        emit dataChanged(index(r), index(r), roles);
}

void FormSession::edited()
{
    setDirty(true);
    emit changed();
}

void FormSession::setText(int row, const QString &text)
{
    if (!editable(row, {PdfFormFieldType::text}))
        return;
    // Taken by reference so the store below updates the shared entry in place; the constructor has
    // already seeded an entry for every text field.
    QString &stored = m_texts[m_fields[row].fieldId];
    // Typing the text that is already stored returns before any signal, so the session does not
    // turn dirty.
    if (stored == text)
        return;
    stored = text;
    changedRows(twinsOf(row), {TextRole});
    edited();
}

void FormSession::tap(int row)
{
    if (!editable(row, {PdfFormFieldType::checkbox, PdfFormFieldType::radio}))
        return;
    PdfFormField &tapped = m_fields[row];
    const QList<int> group = twinsOf(row);
    if (tapped.type == PdfFormFieldType::radio) {
        // A radio button that is on stays on, so a click never leaves its group empty.
        if (tapped.checked)
            return;
        // The group is the field, across pages: unnamed groups stay apart.
        for (int r : group)
            m_fields[r].checked = r == row;
    } else {
        // The new state comes from the tapped widget and is copied to every twin, so twins end up
        // equal even if they were read differently.
        const bool on = !tapped.checked;
        for (int r : group)
            m_fields[r].checked = on;
    }
    changedRows(group, {CheckedRole});
    edited();
}

void FormSession::choose(int row, const QString &label)
{
    // The label must be one of the tapped widget's own options; a label missing from them changes
    // nothing.
    if (!editable(row, {PdfFormFieldType::combo, PdfFormFieldType::list}) || !m_fields[row].opts.contains(label))
        return;
    const QList<int> twins = twinsOf(row);
    for (int r : twins)
        m_fields[r].value = label;
    changedRows(twins, {ValueRole});
    edited();
}

void FormSession::commit()
{
    QList<int> rows;
    for (int i = 0; i < m_fields.size(); ++i) {
        PdfFormField &f = m_fields[i];
        // Only what the user could edit: a read-only field keeps its value.
        if (f.type != PdfFormFieldType::text || !f.fillable())
            continue;
        // Only rows whose value differs from the typed text are updated and signalled. If two
        // twins' text changed, both get ValueRole; unchanged fields emit nothing.
        const QString typed = m_texts.value(f.fieldId);
        if (f.value != typed) {
            f.value = typed;
            rows.append(i);
        }
    }
    changedRows(rows, {ValueRole});
}

} // namespace zuvo
