#pragma once

#include "errorreport.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class QQmlEngine;

namespace zuvo {

class PreferenceStore;

// Captures the errors nobody handled, scrubs them, keeps at most ten in a
// queue in the preference store ("error_reports_pending_v1") and sends them
// to the web API's "/api/report" when the mode allows. Process-wide; every
// call on the interface thread, except that reportUncaughtError may be called
// from any thread (the capture then runs on the interface thread).
class ErrorReporter {
public:
    static constexpr const char *kModeKey = "error_reports_mode_v1";
    static constexpr const char *kPendingKey = "error_reports_pending_v1";
    static constexpr int kMaxPerRun = 5;
    static constexpr int kMaxQueued = 10;
    static constexpr int kMaxMessage = 1500;
    static constexpr int kMaxStack = 5000;

    // Keeps `store` (it must outlive the reporter), becomes the destination
    // of reportUncaughtError (which from then on logs "Uncaught: " + text +
    // "\n" + stack and captures a "platform" report) and, with an engine,
    // captures that engine's uncaught JavaScript errors as "qt" reports (the
    // engine still prints its warnings). Starts a run: nothing seen yet.
    // Never fails.
    static void install(PreferenceStore &store, QQmlEngine *engine = nullptr);
    // Undoes install (tests): the previous uncaught-error destination comes
    // back, the engine is no longer watched, a running send is dropped.
    static void uninstall();
    static bool isInstalled();

    static ErrorReportMode mode();
    // The queue, oldest first; undecodable entries are skipped.
    static QList<ErrorReport> pending();

    // Queues one report unless the reporter is not installed, the mode is
    // never, this error (message and first stack line) was captured before
    // in this run, or five were. Auto mode then sends. The texts are
    // scrubbed on a worker, so a long one cannot freeze the window; the
    // report is queued back on this thread, in the order of the captures,
    // and the future finishes then (cancelled when the reporter was
    // uninstalled meanwhile). Never throws, never shows anything; a capture
    // from inside a capture is ignored.
    static QFuture<void> capture(const QString &kind, const QString &message, const QString &stack);
    // The text of an exception for a report (a PdfToolException without its
    // file name).
    static QString describe(std::exception_ptr error);

    // POSTs the queue; true when it is empty or the server answered 2xx
    // (then the sent reports, and only those, leave the queue); false on any
    // other status, a time-out or no connection (the queue stays). One send
    // at a time: a send asked for meanwhile waits for it, then sends what is
    // still queued.
    static QFuture<bool> sendPending();
    // Empties the queue.
    static void clear();
    // Stores the mode; never also empties the queue.
    static void setMode(ErrorReportMode mode);

    // Runs after every change of the queue (the notifier's refresh).
    static void setRefreshHook(std::function<void()> hook);
};

} // namespace zuvo
