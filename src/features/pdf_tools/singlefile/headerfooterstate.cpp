/*
 * Implements two stamp tools. The header and footer tool stores two texts and a size; each setter
 * calls optionsChanged only on a real change. It builds one painter that serves both the run and,
 * through asFirstPage, the preview. The grayscale tool has no options and paints every page
 * through paintGrayscale.
 */
#include "headerfooterstate.h"

#include "l10n/applocalizations.h"
#include "stamppainters.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

HeaderFooterState::HeaderFooterState(QObject *parent) : HeaderFooterState(makeAppToolServices(), parent) {}

HeaderFooterState::HeaderFooterState(std::unique_ptr<ToolServices> services, QObject *parent)
    : StampToolState(std::move(services), parent)
{
}

void HeaderFooterState::setHeader(const QString &header)
{
    if (header == m_header)
        return;
    m_header = header;
    optionsChanged();
}

void HeaderFooterState::setFooter(const QString &footer)
{
    if (footer == m_footer)
        return;
    m_footer = footer;
    optionsChanged();
}

void HeaderFooterState::setSize(double size)
{
    if (!std::isfinite(size))
        return;
    // Infinite or NaN sizes are dropped and the rest is clamped, so 0.05 becomes 0.028 and 0.001
    // becomes 0.010.
    size = std::clamp(size, 0.010, 0.028);
    if (size == m_size)
        return;
    m_size = size;
    optionsChanged();
}

QString HeaderFooterState::titleA() const { return L10n::instance().current().headerFooterTitleA(); }
QString HeaderFooterState::titleB() const { return L10n::instance().current().headerFooterTitleB(); }
QString HeaderFooterState::subtitle() const { return L10n::instance().current().headerFooterSubtitle(); }
QString HeaderFooterState::actionLabel() const { return L10n::instance().current().headerFooterAction(); }

StampPainter HeaderFooterState::painter() const
{
    // Captures copies of the three options, so a run keeps the texts and size it started with. The
    // page number and count come from the stamper for each page.
    return [header = m_header, footer = m_footer, size = m_size](QPainter &canvas, QSizeF page, int number,
                                                                  int count) {
        paintHeaderFooter(canvas, page, header, footer, size, number, count);
    };
}

QFuture<std::optional<QByteArray>> HeaderFooterState::process(const PdfSource &source)
{
    return stampEveryPage(source, painter());
}

PreviewPainter HeaderFooterState::previewPainter() const { return asFirstPage(painter()); }

// Lists every option the painter reads, so any edit to the header, footer or size yields a
// different key.
QVariant HeaderFooterState::previewKey() const { return QVariantList{m_header, m_footer, m_size}; }

GrayscalePdfState::GrayscalePdfState(QObject *parent) : GrayscalePdfState(makeAppToolServices(), parent) {}

GrayscalePdfState::GrayscalePdfState(std::unique_ptr<ToolServices> services, QObject *parent)
    : StampToolState(std::move(services), parent)
{
}

QString GrayscalePdfState::titleA() const { return L10n::instance().current().grayscaleTitleA(); }
QString GrayscalePdfState::titleB() const { return L10n::instance().current().grayscaleTitleB(); }
QString GrayscalePdfState::subtitle() const { return L10n::instance().current().grayscaleSubtitle(); }
QString GrayscalePdfState::actionLabel() const { return L10n::instance().current().grayscaleAction(); }

QFuture<std::optional<QByteArray>> GrayscalePdfState::process(const PdfSource &source)
{
    // The page number and count are ignored; each page is only turned to greys.
    return stampEveryPage(source, [](QPainter &canvas, QSizeF size, int, int) { paintGrayscale(canvas, size); });
}

PreviewPainter GrayscalePdfState::previewPainter() const
{
    return [](QPainter &canvas, QSizeF size) { paintGrayscale(canvas, size); };
}

} // namespace zuvo
