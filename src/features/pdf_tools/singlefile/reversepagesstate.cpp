/*
 * Reverses the page order of the loaded document: edits lists the pages from last to first, and
 * process passes that list through rearrangePdf to output. howItWorksText puts the current page
 * count into a localized sentence.
 */
#include "reversepagesstate.h"

#include "l10n/applocalizations.h"

namespace zuvo {

ReversePagesState::ReversePagesState(QObject *parent) : ReversePagesState(makeAppToolServices(), parent) {}

ReversePagesState::ReversePagesState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString ReversePagesState::titleA() const { return L10n::instance().current().reverseTitleA(); }
QString ReversePagesState::titleB() const { return L10n::instance().current().reverseTitleB(); }
QString ReversePagesState::subtitle() const { return L10n::instance().current().reverseSubtitle(); }
QString ReversePagesState::actionLabel() const { return L10n::instance().current().reverseAction(); }

QString ReversePagesState::howItWorksText() const
{
    return L10n::instance().current().reverseHowItWorksText(QString::number(pageCount()));
}

QList<PageEdit> ReversePagesState::edits() const
{
    QList<PageEdit> edits;
    // Counts down from the last page; with 4 pages the edits are 4, 3, 2, 1, each with zero turns,
    // and with no pages the list is empty.
    for (int page = pageCount(); page >= 1; --page)
        edits << PageEdit{page, 0};
    return edits;
}

QFuture<std::optional<QByteArray>> ReversePagesState::process(const PdfSource &source)
{
    return output(rearrangePdf(source, edits()));
}

} // namespace zuvo
