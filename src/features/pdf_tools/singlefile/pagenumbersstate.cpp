/*
 * Holds the page-number tool's four options, clamps each written value into its range and, on a
 * real change, calls optionsChanged so the view and the preview update. One painter, built from
 * those options and the localized page word, stamps every page in process and draws page 1 in the
 * preview. previewKey lists every value that painter reads, so the preview repaints exactly when
 * one of them changes.
 */
#include "pagenumbersstate.h"

#include "l10n/applocalizations.h"
#include "stamppainters.h"

#include <algorithm>
#include <cmath>

namespace zuvo {

PageNumbersState::PageNumbersState(QObject *parent) : PageNumbersState(makeAppToolServices(), parent) {}

PageNumbersState::PageNumbersState(std::unique_ptr<ToolServices> services, QObject *parent)
    : StampToolState(std::move(services), parent)
{
}

void PageNumbersState::setPosition(int position)
{
    // Out-of-range indexes snap to the nearest end of the enum instead of being refused, e.g. 9
    // becomes bottomRight; this relies on the enum's declaration order.
    position = std::clamp(position, 0, int(NumberPosition::bottomRight));
    if (position == int(m_position))
        return;
    m_position = NumberPosition(position);
    optionsChanged();
}

void PageNumbersState::setStyle(int style)
{
    style = std::clamp(style, 0, int(NumberStyle::nOfTotal));
    if (style == int(m_style))
        return;
    m_style = NumberStyle(style);
    optionsChanged();
}

void PageNumbersState::setSize(double size)
{
    // A NaN would pass through std::clamp unchanged and compare unequal to m_size forever, so
    // non-finite values are ignored outright.
    if (!std::isfinite(size))
        return;
    size = std::clamp(size, 0.012, 0.035);
    if (size == m_size)
        return;
    m_size = size;
    optionsChanged();
}

void PageNumbersState::setStartNumber(int start)
{
    // Numbering begins at 1 or later; 0 and negative starts become 1.
    start = std::max(1, start);
    if (start == m_start)
        return;
    m_start = start;
    optionsChanged();
}

QString PageNumbersState::pageWord() const { return L10n::instance().current().pageNumbersPageWord(); }

QString PageNumbersState::titleA() const { return L10n::instance().current().pageNumbersTitleA(); }
QString PageNumbersState::titleB() const { return L10n::instance().current().pageNumbersTitleB(); }
QString PageNumbersState::subtitle() const { return L10n::instance().current().pageNumbersSubtitle(); }
QString PageNumbersState::actionLabel() const { return L10n::instance().current().pageNumbersAction(); }

StampPainter PageNumbersState::painter() const
{
    // The page word is read here and captured by value in the painter, so a language change needs
    // a fresh painter.
    return pageNumberPainter(m_position, m_style, m_size, m_start, pageWord());
}

QFuture<std::optional<QByteArray>> PageNumbersState::process(const PdfSource &source)
{
    return stampEveryPage(source, painter());
}

PreviewPainter PageNumbersState::previewPainter() const { return asFirstPage(painter()); }

QVariant PageNumbersState::previewKey() const
{
    // The word follows the interface language, so it is part of the picture.
    return QVariantList{int(m_position), int(m_style), m_size, m_start, pageWord()};
}

} // namespace zuvo
