/*
 * Rotates a chosen set of pages by one to three quarter turns. The scope selects all, odd or even
 * pages, or a typed list parsed by _pagesFrom. selection turns the scope into page numbers, and
 * edits keeps every page in order, giving the chosen ones the turn count. canRun and process both
 * read that same selection, so an invalid or empty list blocks the run.
 */
#include "rotatepdfstate.h"

#include "l10n/applocalizations.h"
#include "pagelist.h"

#include <array>
#include <vector>

namespace zuvo {

namespace {

// Maps each Scope to the string used by the scope property; both lookups scan all four entries.
constexpr std::array<std::pair<RotatePdfState::Scope, const char *>, 4> kScopeKeys{{
    {RotatePdfState::Scope::all, "all"},
    {RotatePdfState::Scope::odd, "odd"},
    {RotatePdfState::Scope::even, "even"},
    {RotatePdfState::Scope::custom, "custom"},
}};

} // namespace

RotatePdfState::RotatePdfState(QObject *parent) : RotatePdfState(makeAppToolServices(), parent) {}

RotatePdfState::RotatePdfState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString RotatePdfState::titleA() const { return L10n::instance().current().rotateTitleA(); }
QString RotatePdfState::titleB() const { return L10n::instance().current().rotateTitleB(); }
QString RotatePdfState::subtitle() const { return L10n::instance().current().rotateSubtitle(); }
QString RotatePdfState::actionLabel() const { return L10n::instance().current().rotateAction(); }

bool RotatePdfState::canRun() const
{
    // The run needs a valid and non-empty selection: invalid custom text gives none, and "even" on
    // a one-page document gives an empty list.
    const std::optional<QList<int>> pages = selection();
    return pages && !pages->isEmpty();
}

void RotatePdfState::setTurns(int turns)
{
    // Only 1 to 3 turns are accepted; an equal value emits nothing.
    if (turns < 1 || turns > 3 || turns == m_turns)
        return;
    m_turns = turns;
    emit changed();
}

void RotatePdfState::setScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit changed();
}

QString RotatePdfState::scopeKey() const
{
    for (const auto &[scope, key] : kScopeKeys)
        if (scope == m_scope)
            return QLatin1String(key);
    // Not reached while kScopeKeys lists every Scope.
    return {};
}

void RotatePdfState::setScopeKey(const QString &key)
{
    // The names are distinct, so setScope runs at most once per key.
    for (const auto &[scope, name] : kScopeKeys)
        if (key == QLatin1String(name))
            setScope(scope);
}

void RotatePdfState::setPages(const QString &pages)
{
    if (pages == m_pages)
        return;
    m_pages = pages;
    emit changed();
}

QString RotatePdfState::pagesHint() const { return pageListHint(pageCount()); }

QString RotatePdfState::pagesError() const { return pageListError(m_pages, pageCount()); }

std::optional<QList<int>> RotatePdfState::selection() const
{
    const int n = pageCount();
    if (m_scope == Scope::custom)
        return _pagesFrom(m_pages, n);
    QList<int> pages;
    // Odd starts at 1 and even at 2, both with step 2; on 5 pages odd gives 1, 3, 5, even gives 2,
    // 4 and all gives 1 to 5.
    const int first = m_scope == Scope::even ? 2 : 1;
    const int step = m_scope == Scope::all ? 1 : 2;
    for (int page = first; page <= n; page += step)
        pages.append(page);
    return pages;
}

QList<PageEdit> RotatePdfState::edits() const
{
    // Slot 0 stays unused so page numbers index directly; every selected page lies in
    // 1..pageCount, so no index passes the end.
    std::vector<bool> turned(size_t(pageCount()) + 1, false);
    // An invalid list turns no page.
    for (int page : selection().value_or(QList<int>()))
        turned[size_t(page)] = true;
    QList<PageEdit> edits;
    for (int page = 1; page <= pageCount(); ++page)
        edits << PageEdit{page, turned[size_t(page)] ? m_turns : 0};
    return edits;
}

QFuture<std::optional<QByteArray>> RotatePdfState::process(const PdfSource &source)
{
    return output(rearrangePdf(source, edits()));
}

} // namespace zuvo
