/*
 * Base for tools that draw over every page and show a live preview of page 1. Each option change,
 * successful load or interface-language change ends in refreshPreview, which passes the tool's
 * painter and key to the StampPreview with the load count, so the preview knows whether to render
 * again or only repaint. stampEveryPage runs the real stamping with the run's progress callback.
 */
#include "stamptoolstate.h"

#include "l10n/applocalizations.h"

namespace zuvo {

StampToolState::StampToolState(std::unique_ptr<ToolServices> services, QObject *parent)
    : SinglePdfToolState(std::move(services), parent), m_preview(new StampPreview(this))
{
    // Painted words ("Page") follow the interface language.
    connect(&L10n::instance(), &L10n::changed, this, &StampToolState::refreshPreview);
}

void StampToolState::optionsChanged()
{
    emit changed();
    refreshPreview();
}

void StampToolState::onLoaded()
{
    // The count rises on each load, so the preview renders page 1 again even for a file with the
    // same name.
    ++m_loads;
    refreshPreview();
}

void StampToolState::refreshPreview()
{
    // Before a document is loaded there is nothing to preview.
    if (loaded())
        m_preview->update(PdfSource{fileName(), bytes()}, m_loads, previewPainter(), previewKey());
}

QFuture<std::optional<QByteArray>> StampToolState::stampEveryPage(const PdfSource &source, StampPainter painter)
{
    StampOptions options;
    options.onProgress = progressCallback();
    return output(stampPages(source, std::move(painter), std::move(options)));
}

PreviewPainter StampToolState::asFirstPage(StampPainter painter) const
{
    // The page count is captured now, and every call draws as page 1 of that count.
    return [painter = std::move(painter), count = pageCount()](QPainter &canvas, QSizeF size) {
        painter(canvas, size, 1, count);
    };
}

} // namespace zuvo
