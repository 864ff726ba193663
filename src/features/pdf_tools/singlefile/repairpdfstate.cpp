/*
 * Rebuilds the loaded document by passing every page, in its original order and with no added
 * rotation, through rearrangePdf, and hands that result to output.
 */
#include "repairpdfstate.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

RepairPdfState::RepairPdfState(QObject *parent) : RepairPdfState(makeAppToolServices(), parent) {}

RepairPdfState::RepairPdfState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString RepairPdfState::titleA() const { return L10n::instance().current().repairTitleA(); }
QString RepairPdfState::titleB() const { return L10n::instance().current().repairTitleB(); }
QString RepairPdfState::subtitle() const { return L10n::instance().current().repairSubtitle(); }
QString RepairPdfState::actionLabel() const { return L10n::instance().current().repairAction(); }

QFuture<std::optional<QByteArray>> RepairPdfState::process(const PdfSource &source)
{
    QList<PageEdit> edits;
    // Zero quarter turns, so each page keeps its own rotation; for 3 pages the edits are {1,0},
    // {2,0}, {3,0}.
    for (int page = 1; page <= pageCount(); ++page)
        edits << PageEdit{page, 0};
    return output(rearrangePdf(source, edits));
}

} // namespace zuvo
