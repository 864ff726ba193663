/*
 * Stores the window size and two device flags on one process-wide instance shared with QML. Each
 * setter emits only on a real change, and a new size refreshes every size-derived property through
 * changed.
 */
#include "uimetrics.h"

#include <QJSEngine>

namespace zuvo {

UiMetrics &UiMetrics::instance()
{
    static UiMetrics *metrics = new UiMetrics; // lives for the process
    return *metrics;
}

UiMetrics *UiMetrics::create(QQmlEngine *, QJSEngine *)
{
    UiMetrics *metrics = &instance();
    QJSEngine::setObjectOwnership(metrics, QJSEngine::CppOwnership);
    return metrics;
}

void UiMetrics::setWindowSize(qreal width, qreal height)
{
    const QSizeF size(width, height);
    if (size == m_window)
        return;
    m_window = size;
    emit changed();
}

void UiMetrics::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

void UiMetrics::setLowEnd(bool lowEnd)
{
    if (lowEnd == m_lowEnd)
        return;
    m_lowEnd = lowEnd;
    emit lowEndChanged();
}

} // namespace zuvo
