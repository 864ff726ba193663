/*
 * Holds the watermark's text, opacity, size, diagonal and repeat options and calls optionsChanged
 * on each real change. The two numbers are clamped and non-finite values are refused. A single
 * painter captures all five values and serves both the stamping in process and the preview of page
 * 1, and previewKey lists those same five values.
 */
#include "watermarkstate.h"

#include "l10n/applocalizations.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

WatermarkState::WatermarkState(QObject *parent) : WatermarkState(makeAppToolServices(), parent) {}

WatermarkState::WatermarkState(std::unique_ptr<ToolServices> services, QObject *parent)
    : StampToolState(std::move(services), parent)
{
}

void WatermarkState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    optionsChanged();
}

void WatermarkState::setOpacity(double opacity)
{
    // NaN would slip through std::clamp, so non-finite values are refused before clamping to
    // 0.05..0.6.
    if (!std::isfinite(opacity))
        return;
    opacity = std::clamp(opacity, 0.05, 0.6);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    optionsChanged();
}

void WatermarkState::setSize(double size)
{
    if (!std::isfinite(size))
        return;
    // Size is clamped to 0.03..0.16 once it is known to be finite.
    size = std::clamp(size, 0.03, 0.16);
    if (size == m_size)
        return;
    m_size = size;
    optionsChanged();
}

void WatermarkState::setDiagonal(bool diagonal)
{
    if (diagonal == m_diagonal)
        return;
    m_diagonal = diagonal;
    optionsChanged();
}

void WatermarkState::setRepeat(bool repeat)
{
    if (repeat == m_repeat)
        return;
    m_repeat = repeat;
    optionsChanged();
}

// The English title is all accent; a message cannot be empty, so the plain
// part is the whole title without its accented end.
QString WatermarkState::titleA() const
{
    const AppLocalizations &t = L10n::instance().current();
    const QString whole = t.watermarkTitle();
    const QString accent = t.watermarkTitleB();
    // With whole "AB" and accent "B" this gives "A"; a title that doesn't end with the accent
    // gives an empty plain part.
    return whole.endsWith(accent) ? whole.chopped(accent.size()) : QString();
}
QString WatermarkState::titleB() const { return L10n::instance().current().watermarkTitleB(); }
QString WatermarkState::subtitle() const { return L10n::instance().current().watermarkSubtitle(); }
QString WatermarkState::actionLabel() const { return L10n::instance().current().watermarkAction(); }

StampPainter WatermarkState::painter() const
{
    // All five options are copied in, so a running stamp keeps the values it started with.
    return [text = m_text, opacity = m_opacity, size = m_size, diagonal = m_diagonal,
            repeat = m_repeat](QPainter &canvas, QSizeF page, int, int) {
        // The page number and count are ignored: every page gets the same mark.
        paintWatermark(canvas, page, diagonal, text, repeat, opacity, size);
    };
}

QFuture<std::optional<QByteArray>> WatermarkState::process(const PdfSource &source)
{
    return stampEveryPage(source, painter());
}

PreviewPainter WatermarkState::previewPainter() const { return asFirstPage(painter()); }

QVariant WatermarkState::previewKey() const
{
    // Lists every value the painter captures, so any change among them repaints the preview.
    return QVariantList{m_text, m_opacity, m_size, m_diagonal, m_repeat};
}

} // namespace zuvo
