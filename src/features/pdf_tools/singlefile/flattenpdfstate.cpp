/*
 * Hands the source to the flattener with the run's progress callback and returns the result
 * through output, with no options of its own.
 */
#include "flattenpdfstate.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/compression.h"

namespace zuvo {

FlattenPdfState::FlattenPdfState(QObject *parent) : FlattenPdfState(makeAppToolServices(), parent) {}

FlattenPdfState::FlattenPdfState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent)
{
}

QString FlattenPdfState::titleA() const { return L10n::instance().current().flattenTitleA(); }
QString FlattenPdfState::titleB() const { return L10n::instance().current().flattenTitleB(); }
QString FlattenPdfState::subtitle() const { return L10n::instance().current().flattenSubtitle(); }
QString FlattenPdfState::actionLabel() const { return L10n::instance().current().flattenAction(); }

QFuture<std::optional<QByteArray>> FlattenPdfState::process(const PdfSource &source)
{
    return output(flattenPdf(source, progressCallback()));
}

} // namespace zuvo
