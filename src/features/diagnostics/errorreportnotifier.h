#pragma once

#include "errorreport.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppState;

// The state of the error reports that the overlay host and the settings card
// watch, and their commands. QML singleton ErrorReports. Interface thread.
class ErrorReportNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ErrorReports)
    QML_SINGLETON
    // "ask", "auto" or "never".
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(int pending READ pending NOTIFY changed)
    Q_PROPERTY(bool promptHidden READ promptHidden NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    // undefined: nothing sent yet; true/false: how the last send went.
    Q_PROPERTY(QVariant sentOk READ sentOk NOTIFY changed)
    // Mode ask, reports waiting, prompt not closed.
    Q_PROPERTY(bool promptDue READ promptDue NOTIFY changed)
    // What is sent, for the prompt's details: the newest report's version,
    // build and system, then its message on the next line.
    Q_PROPERTY(QString newest READ newest NOTIFY changed)
public:
    // Reads the reporter's mode and queue; registers as its refresh hook
    // (one notifier at a time). No default constructor: QML would make a
    // second one with it instead of calling create().
    explicit ErrorReportNotifier(QObject *parent);
    ~ErrorReportNotifier() override;

    // The holder of the running state container, made on first use.
    static ErrorReportNotifier &of(AppState &state);
    static ErrorReportNotifier *create(QQmlEngine *, QJSEngine *);

    ErrorReportMode mode() const { return m_mode; }
    QString modeName() const { return toString(m_mode); }
    int pending() const { return m_pending; }
    bool promptHidden() const { return m_promptHidden; }
    bool sending() const { return m_sending; }
    QVariant sentOk() const { return m_sentOk ? QVariant(*m_sentOk) : QVariant(); }
    bool promptDue() const { return m_mode == ErrorReportMode::ask && m_pending > 0 && !m_promptHidden; }
    QString newest() const { return m_newest; }

    // Sends the queue; sending while it runs, then sentOk.
    Q_INVOKABLE void send();
    // Deletes the queue and closes the prompt.
    Q_INVOKABLE void decline();
    Q_INVOKABLE void neverAsk();
    // "ask", "auto" (sends at once) or "never" (deletes the queue).
    Q_INVOKABLE void setMode(const QString &name);

signals:
    void changed();

private:
    void refresh();
    void readQueue();

    ErrorReportMode m_mode;
    int m_pending = 0;
    bool m_promptHidden = false;
    bool m_sending = false;
    std::optional<bool> m_sentOk;
    QString m_newest;
};

} // namespace zuvo
