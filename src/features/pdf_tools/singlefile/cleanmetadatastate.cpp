#include "cleanmetadatastate.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/pageassembly.h"

namespace zuvo {

CleanMetadataState::CleanMetadataState(QObject *parent) : CleanMetadataState(makeAppToolServices(), parent) {}

CleanMetadataState::CleanMetadataState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString CleanMetadataState::titleA() const { return L10n::instance().current().cleanMetadataTitleA(); }
QString CleanMetadataState::titleB() const { return L10n::instance().current().cleanMetadataTitleB(); }
QString CleanMetadataState::subtitle() const { return L10n::instance().current().cleanMetadataSubtitle(); }
QString CleanMetadataState::actionLabel() const { return L10n::instance().current().cleanMetadataAction(); }

// Grafting pages into a new document carries only what the pages need, so
// this needs no stripping of its own.
QFuture<std::optional<QByteArray>> CleanMetadataState::process(const PdfSource &source)
{
    QList<PageEdit> edits;
    for (int page = 1; page <= pageCount(); ++page)
        edits << PageEdit{page, 0};
    return output(rearrangePdf(source, edits));
}

} // namespace zuvo
