/*
 * Turns the typed page list into the pages to drop and builds the output from the rest. selection
 * reparses the text against the current page count on every call, so canRun, pagesError, summary
 * and edits follow the latest text and document, while setPages only stores the text and emits
 * changed.
 */
#include "deletepagesstate.h"

#include "l10n/applocalizations.h"
#include "pagelist.h"

#include <vector>

namespace zuvo {

DeletePagesState::DeletePagesState(QObject *parent) : DeletePagesState(makeAppToolServices(), parent) {}

DeletePagesState::DeletePagesState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString DeletePagesState::titleA() const { return L10n::instance().current().deletePagesTitleA(); }
QString DeletePagesState::titleB() const { return L10n::instance().current().deletePagesTitleB(); }
QString DeletePagesState::subtitle() const { return L10n::instance().current().deletePagesSubtitle(); }
QString DeletePagesState::actionLabel() const { return L10n::instance().current().deletePagesAction(); }

// Needs a valid, non-empty list that leaves at least one page. selection holds no repeats, so a
// size equal to pageCount means every page.
bool DeletePagesState::canRun() const
{
    const std::optional<QList<int>> pages = selection();
    return pages && !pages->isEmpty() && pages->size() < pageCount();
}

void DeletePagesState::setPages(const QString &pages)
{
    if (pages == m_pages)
        return;
    m_pages = pages;
    emit changed();
}

QString DeletePagesState::pagesHint() const { return pageListHint(pageCount()); }

QString DeletePagesState::pagesError() const
{
    if (const QString invalid = pageListError(m_pages, pageCount()); !invalid.isEmpty())
        return invalid;
    const std::optional<QList<int>> pages = selection();
    if (pages && pages->size() >= pageCount())
        return L10n::instance().current().deletePagesEvery();
    return {};
}

QString DeletePagesState::summary() const
{
    const AppLocalizations &texts = L10n::instance().current();
    if (!canRun())
        return texts.deletePagesPrompt();
    // canRun has just passed, so selection holds a value. With 5 pages and "2-3", this reports 2
    // deleted and 3 remaining.
    const qsizetype deleted = selection()->size();
    return texts.deletePagesSummary(QString::number(deleted), QString::number(pageCount() - deleted));
}

std::optional<QList<int>> DeletePagesState::selection() const { return _pagesFrom(m_pages, pageCount()); }

QList<PageEdit> DeletePagesState::edits() const
{
    // Indexed by 1-based page number, with slot 0 unused. An invalid list marks nothing, so every
    // page is kept. With 5 pages and pages 2 and 4 selected, the edits are pages 1, 3 and 5.
    std::vector<bool> deleted(size_t(pageCount()) + 1, false);
    for (int page : selection().value_or(QList<int>()))
        deleted[size_t(page)] = true;
    QList<PageEdit> edits;
    for (int page = 1; page <= pageCount(); ++page)
        if (!deleted[size_t(page)])
            edits << PageEdit{page, 0};
    return edits;
}

QFuture<std::optional<QByteArray>> DeletePagesState::process(const PdfSource &source)
{
    return output(rearrangePdf(source, edits()));
}

} // namespace zuvo
