#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zuvo {

// What a screen reader is told of a screen's work, in the words the screen
// shows: its start; its progress, at most once every `intervalMs` (a change
// that comes sooner waits, and the latest words go out when the interval is
// up); and a stop, with what was kept. Its end is told by the Done dialog
// or the notice that follows it, so `told` only empties then. Feed `told`
// to an Announcement. Interface thread.
class WorkSpeech : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputChanged)
    // The screen's words for the work as it starts ("Converting...").
    Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY inputChanged)
    // Its progress words ("Converting 12 of 40…"); they replace startText
    // once given.
    Q_PROPERTY(QString progressText READ progressText WRITE setProgressText NOTIFY inputChanged)
    // The run ended by a stop the user asked for, having saved nothing.
    Q_PROPERTY(bool stopped READ stopped WRITE setStopped NOTIFY inputChanged)
    Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY inputChanged)
    Q_PROPERTY(QString told READ told NOTIFY toldChanged)
public:
    static constexpr int kDefaultIntervalMs = 5000;

    // `clock` gives monotonic milliseconds; by default the process's steady clock.
    explicit WorkSpeech(QObject *parent = nullptr, std::function<qint64()> clock = {});

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    QString startText() const { return m_startText; }
    void setStartText(const QString &text);
    QString progressText() const { return m_progressText; }
    void setProgressText(const QString &text);
    bool stopped() const { return m_stopped; }
    void setStopped(bool stopped);
    int intervalMs() const { return m_intervalMs; }
    void setIntervalMs(int ms);
    QString told() const { return m_told; }

    // Tells the held progress if its interval is up (the timer calls it).
    void poll();

signals:
    void inputChanged();
    void toldChanged();

private:
    QString currentWords() const { return m_progressText.isEmpty() ? m_startText : m_progressText; }
    void tellStart();
    void tell(const QString &text);

    std::function<qint64()> m_clock;
    QTimer m_timer; // wakes poll() when held words fall due
    bool m_busy = false;
    bool m_stopped = false;
    QString m_startText;
    QString m_progressText;
    int m_intervalMs = kDefaultIntervalMs;
    QString m_told;
    QString m_lastWords; // the work's last words, for a stop
    qint64 m_toldAt = 0;
    bool m_startDue = false; // busy, its start not told yet
    bool m_held = false; // newer words than told wait for the interval
};

} // namespace zuvo
