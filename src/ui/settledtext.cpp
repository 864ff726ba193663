/*
 * Debounces text: each change restarts a single-shot timer whose timeout copies text into settled;
 * empty text or a zero delay settles at once.
 */
#include "settledtext.h"

namespace zuvo {

SettledText::SettledText(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SettledText::settle);
}

void SettledText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    if (m_text.isEmpty() || m_timer.interval() <= 0) {
        m_timer.stop();
        settle();
    } else {
        m_timer.start();
    }
}

void SettledText::setDelayMs(int ms)
{
    if (ms == m_timer.interval())
        return;
    // Negative delays become 0, so setDelayMs(-5) settles every change at once.
    m_timer.setInterval(std::max(0, ms));
    emit delayMsChanged();
}

void SettledText::settle()
{
    if (m_settled == m_text)
        return;
    m_settled = m_text;
    emit settledChanged();
}

} // namespace zuvo
