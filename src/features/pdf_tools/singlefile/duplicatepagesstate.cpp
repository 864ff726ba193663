/*
 * Repeats the typed pages in place, each followed by a chosen number of copies, and feeds the
 * resulting page order to the page rearranger. selection reparses the text on every call, so the
 * output always follows the latest text and page count.
 */
#include "duplicatepagesstate.h"

#include "l10n/applocalizations.h"
#include "pagelist.h"

#include <vector>

namespace zuvo {

DuplicatePagesState::DuplicatePagesState(QObject *parent) : DuplicatePagesState(makeAppToolServices(), parent) {}

DuplicatePagesState::DuplicatePagesState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString DuplicatePagesState::titleA() const { return L10n::instance().current().duplicateTitleA(); }
QString DuplicatePagesState::titleB() const { return L10n::instance().current().duplicateTitleB(); }
QString DuplicatePagesState::subtitle() const { return L10n::instance().current().duplicateSubtitle(); }
QString DuplicatePagesState::actionLabel() const { return L10n::instance().current().duplicateAction(); }

bool DuplicatePagesState::canRun() const
{
    const std::optional<QList<int>> pages = selection();
    return pages && !pages->isEmpty();
}

void DuplicatePagesState::setPages(const QString &pages)
{
    if (pages == m_pages)
        return;
    m_pages = pages;
    emit changed();
}

QString DuplicatePagesState::pagesHint() const { return pageListHint(pageCount()); }

QString DuplicatePagesState::pagesError() const { return pageListError(m_pages, pageCount()); }

void DuplicatePagesState::setCopies(int copies)
{
    // Values outside 1 to 5, and the current value, are ignored without emitting changed.
    if (copies < 1 || copies > 5 || copies == m_copies)
        return;
    m_copies = copies;
    emit changed();
}

std::optional<QList<int>> DuplicatePagesState::selection() const { return _pagesFrom(m_pages, pageCount()); }

QList<PageEdit> DuplicatePagesState::edits() const
{
    std::vector<bool> repeated(size_t(pageCount()) + 1, false);
    for (int page : selection().value_or(QList<int>()))
        repeated[size_t(page)] = true;
    QList<PageEdit> edits;
    for (int page = 1; page <= pageCount(); ++page)
        for (int copy = 0; copy <= (repeated[size_t(page)] ? m_copies : 0); ++copy)
            edits << PageEdit{page, 0};
    return edits;
}

QFuture<std::optional<QByteArray>> DuplicatePagesState::process(const PdfSource &source)
{
    return output(rearrangePdf(source, edits()));
}

} // namespace zuvo
