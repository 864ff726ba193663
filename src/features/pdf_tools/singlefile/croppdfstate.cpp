/*
 * Holds the four crop margins, checks each new value before storing it, and hands the same margins
 * to the page cropper when run and to the preview painter while editing. Every setter goes through
 * setMargin, so a stored margin is finite and between 0 and 0.45.
 */
#include "croppdfstate.h"

#include "l10n/applocalizations.h"
#include "stamppainters.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

CropPdfState::CropPdfState(QObject *parent) : CropPdfState(makeAppToolServices(), parent) {}

CropPdfState::CropPdfState(std::unique_ptr<ToolServices> services, QObject *parent)
    : StampToolState(std::move(services), parent)
{
}

// Non-finite input is dropped and the rest is clamped, so setLeft(0.6) stores 0.45 and setLeft(-1)
// stores 0. Only a real change calls optionsChanged.
void CropPdfState::setMargin(double &margin, double value)
{
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 0.45);
    if (value == margin)
        return;
    margin = value;
    optionsChanged();
}

QString CropPdfState::titleA() const { return L10n::instance().current().cropTitleA(); }
QString CropPdfState::titleB() const { return L10n::instance().current().cropTitleB(); }
QString CropPdfState::subtitle() const { return L10n::instance().current().cropSubtitle(); }
QString CropPdfState::actionLabel() const { return L10n::instance().current().cropAction(); }

QFuture<std::optional<QByteArray>> CropPdfState::process(const PdfSource &source)
{
    return output(cropPages(source, progressCallback(), m_bottom, m_left, m_right, m_top));
}

PreviewPainter CropPdfState::previewPainter() const
{
    return [left = m_left, top = m_top, right = m_right, bottom = m_bottom](QPainter &canvas, QSizeF size) {
        paintCropPreview(canvas, size, left, top, right, bottom);
    };
}

QVariant CropPdfState::previewKey() const { return QVariantList{m_left, m_top, m_right, m_bottom}; }

} // namespace zuvo
