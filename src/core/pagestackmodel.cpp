/*
 * Presents a vector of route pages as a list model, with each role reading one RoutePage field.
 * push, pop, removeAt, replaceTop and resetTo each wrap their vector change in the matching
 * begin/end row calls and emit countChanged. An entry whose screen is the shell screen owns a
 * nested PageStackModel for the shell's pages, which QML receives as a QObject.
 */
#include "pagestackmodel.h"

namespace zuvo {

int PageStackModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PageStackModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end return an empty variant instead of indexing out of range.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry &e = m_pages[size_t(index.row())];
    switch (role) {
    case KeyRole: return e.page.key;
    case PathRole: return e.page.path;
    case LocationRole: return e.page.location;
    case ScreenRole: return e.page.screen;
    case ScreenArgsRole: return e.page.screenArgs;
    case QueryRole: return e.page.query;
    case ArgumentRole: return e.page.argument;
    case ShellRole: return e.page.shell;
    case AnimateRole: return e.page.animate;
    // The entry's unique_ptr keeps ownership of the nested model. The pointer is null for any page
    // that is not a shell page.
    case ShellPagesRole: return QVariant::fromValue(static_cast<QObject *>(e.shellPages.get()));
    }
    return {};
}

QHash<int, QByteArray> PageStackModel::roleNames() const
{
    return {{KeyRole, "pageKey"},       {PathRole, "path"},       {LocationRole, "location"},
            {ScreenRole, "screen"},     {ScreenArgsRole, "screenArgs"}, {QueryRole, "query"},
            {ArgumentRole, "argument"}, {ShellRole, "shell"},     {AnimateRole, "animate"},
            {ShellPagesRole, "shellPages"}};
}

PageStackModel::Entry PageStackModel::makeEntry(const RoutePage &page)
{
    Entry entry{page, nullptr};
    // Only an entry whose screen is exactly kShellScreen gets a nested stack.
    if (page.screen == QLatin1String(kShellScreen))
        entry.shellPages = std::make_unique<PageStackModel>();
    return entry;
}

void PageStackModel::push(const RoutePage &page)
{
    // first and last are both count(), which appends one row after the current last row.
    beginInsertRows({}, count(), count());
    m_pages.push_back(makeEntry(page));
    endInsertRows();
    emit countChanged();
}

void PageStackModel::pop()
{
    if (m_pages.empty())
        return;
    beginRemoveRows({}, count() - 1, count() - 1);
    m_pages.pop_back();
    endRemoveRows();
    emit countChanged();
}

void PageStackModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows({}, row, row);
    m_pages.erase(m_pages.begin() + row);
    endRemoveRows();
    emit countChanged();
}

void PageStackModel::replaceTop(const RoutePage &page)
{
    if (m_pages.empty()) {
        push(page);
        return;
    }
    // Remove and insert, so the view builds a new page rather than reusing one.
    pop();
    push(page);
}

void PageStackModel::resetTo(const RoutePage &page)
{
    // Example: the stack [/home, /viewer] is reset to /home?tab=2. keepBottom is true and keep is
    // 1, so row 1 is removed. Row 0 keeps its key, screen and nested stack, and takes the new
    // location, query, argument and screenArgs.
    const bool keepBottom = !m_pages.empty() && m_pages.front().page.path == page.path;
    const int keep = keepBottom ? 1 : 0;
    if (count() > keep) {
        beginRemoveRows({}, keep, count() - 1);
        m_pages.erase(m_pages.begin() + keep, m_pages.end());
        endRemoveRows();
        emit countChanged();
    }
    if (keepBottom) {
        RoutePage &bottom = m_pages.front().page;
        bottom.location = page.location;
        bottom.query = page.query;
        bottom.argument = page.argument;
        bottom.screenArgs = page.screenArgs;
        // A dataChanged with no role list marks every role of row 0 as changed, since several
        // fields were rewritten in place.
        emit dataChanged(index(0), index(0));
    } else {
        push(page);
    }
}

} // namespace zuvo
