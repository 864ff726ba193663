/*
 * Mirrors the reporter's mode and queue for QML. One notifier lives under the app state and
 * registers as the reporter's refresh hook, so each queue change re-reads the count and newest
 * report and emits changed. Its commands call the reporter, then re-read the queue.
 */
#include "errorreportnotifier.h"

#include "core/appstate.h"
#include "errorreporter.h"

#include <QJSEngine>
#include <QPointer>

namespace zuvo {

ErrorReportNotifier::ErrorReportNotifier(QObject *parent) : QObject(parent), m_mode(ErrorReporter::mode())
{
    readQueue();
    ErrorReporter::setRefreshHook([this] { refresh(); });
}

// Clears the hook so the reporter no longer calls refresh on a destroyed notifier.
ErrorReportNotifier::~ErrorReportNotifier() { ErrorReporter::setRefreshHook(nullptr); }

ErrorReportNotifier &ErrorReportNotifier::of(AppState &state)
{
    // Only direct children are searched, so the first call makes the notifier and later calls,
    // create included, return that same one.
    if (auto *existing = state.findChild<ErrorReportNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ErrorReportNotifier(&state);
}

ErrorReportNotifier *ErrorReportNotifier::create(QQmlEngine *, QJSEngine *)
{
    ErrorReportNotifier *notifier = &of(AppState::instance());
    // C++ ownership keeps the QML engine from deleting the app state's child.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

void ErrorReportNotifier::readQueue()
{
    const QList<ErrorReport> reports = ErrorReporter::pending();
    m_pending = int(reports.size());
    m_newest.clear();
    if (!reports.isEmpty()) {
        const ErrorReport &last = reports.last();
        m_newest = QStringLiteral("%1 (%2) · %3\n%4").arg(last.appVersion).arg(last.build).arg(last.os, last.message);
    }
}

void ErrorReportNotifier::refresh()
{
    readQueue();
    // New reports reopen a prompt that decline closed.
    if (m_pending > 0)
        m_promptHidden = false;
    emit changed();
}

void ErrorReportNotifier::send()
{
    m_sending = true;
    emit changed();
    // The guard skips the result when the notifier is destroyed before the send finishes.
    QPointer<ErrorReportNotifier> self(this);
    ErrorReporter::sendPending().then(this, [self](bool ok) {
        if (!self)
            return;
        self->m_sending = false;
        self->m_sentOk = ok;
        self->readQueue();
        emit self->changed();
    });
}

void ErrorReportNotifier::decline()
{
    ErrorReporter::clear();
    m_pending = 0;
    m_newest.clear();
    m_promptHidden = true;
    emit changed();
}

void ErrorReportNotifier::neverAsk() { setMode(toString(ErrorReportMode::never)); }

void ErrorReportNotifier::setMode(const QString &name)
{
    const ErrorReportMode mode = errorReportModeFromName(name);
    ErrorReporter::setMode(mode);
    m_mode = mode;
    readQueue();
    emit changed();
    if (mode == ErrorReportMode::automatic)
        send();
}

} // namespace zuvo
