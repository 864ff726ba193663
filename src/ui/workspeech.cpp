/*
 * Turns a busy state and its texts into the announced text `told`. It gives the start words once
 * bindings settle, progress at most once per interval, an empty text when work ends, and a stop
 * sentence when stopped. Held progress waits on a one-shot timer.
 */
#include "workspeech.h"

#include "l10n/applocalizations.h"

#include <QElapsedTimer>

namespace zuvo {

namespace {

qint64 steadyMs()
{
    // The timer starts on the first call; only differences between readings are used.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

// "Converting 3 of 40…" as a clause of a longer sentence.
QString clause(QString words)
{
    words = words.trimmed();
    // E.g. "Converting 3 of 40…" loses its ellipsis, and repeated trailing dots are all removed.
    while (words.endsWith(QChar(0x2026)) || words.endsWith('.'))
        words.chop(1);
    return words;
}

} // namespace

WorkSpeech::WorkSpeech(QObject *parent, std::function<qint64()> clock)
    : QObject(parent), m_clock(clock ? std::move(clock) : steadyMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WorkSpeech::poll);
}

void WorkSpeech::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_held = false;
    m_timer.stop();
    // A start is owed on each busy edge; setBusy(false) or a stop before the queued call runs
    // cancels it.
    m_startDue = m_busy;
    if (m_busy) {
        // Told once the screen's other bindings of this change have landed:
        // its words often change with its busy state.
        QMetaObject::invokeMethod(this, &WorkSpeech::tellStart, Qt::QueuedConnection);
    } else if (!m_stopped) {
        tell({}); // the Done dialog or the notice says how it ended
    }
    emit inputChanged();
}

void WorkSpeech::tellStart()
{
    if (!m_startDue)
        return;
    m_startDue = false;
    m_lastWords = currentWords();
    tell(m_lastWords);
}

void WorkSpeech::setStartText(const QString &text)
{
    if (text == m_startText)
        return;
    m_startText = text;
    emit inputChanged();
}

void WorkSpeech::setProgressText(const QString &text)
{
    if (text == m_progressText)
        return;
    m_progressText = text;
    emit inputChanged();
    if (!m_busy || m_startDue || text.isEmpty())
        return;
    m_lastWords = text;
    m_held = true;
    poll();
}

void WorkSpeech::setStopped(bool stopped)
{
    if (stopped == m_stopped)
        return;
    m_stopped = stopped;
    emit inputChanged();
    if (!m_stopped)
        return;
    m_held = false;
    m_startDue = false;
    m_timer.stop();
    const QString work = clause(m_lastWords.isEmpty() ? currentWords() : m_lastWords);
    tell(L10n::instance().current().workStopped(work));
}

void WorkSpeech::setIntervalMs(int ms)
{
    if (ms == m_intervalMs)
        return;
    m_intervalMs = std::max(0, ms);
    emit inputChanged();
}

void WorkSpeech::poll()
{
    if (!m_busy || !m_held)
        return;
    // E.g. with the last text told at 1000 and a 1500 interval, a poll at 1800 waits 700 ms and
    // then tells the newest text.
    const qint64 wait = m_toldAt + m_intervalMs - m_clock();
    if (wait > 0) {
        // A running timer is left alone, so a burst of updates does not push the announcement
        // further back.
        if (!m_timer.isActive())
            m_timer.start(int(wait));
        return;
    }
    m_held = false;
    tell(m_lastWords);
}

void WorkSpeech::tell(const QString &text)
{
    // Repeating the same words still restarts the interval, though toldChanged is not emitted.
    if (!text.isEmpty())
        m_toldAt = m_clock();
    if (text == m_told)
        return;
    m_told = text;
    emit toldChanged();
}

} // namespace zuvo
