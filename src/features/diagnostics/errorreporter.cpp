/*
 * Captures uncaught C++ exceptions and QML script errors, scrubs them of personal data on a
 * one-thread pool, queues them as JSON in the preference store and posts that queue to the report
 * service. All state lives in one ReporterState reached through state(); install fills it and
 * uninstall empties it. Until install gives it a store, the store-backed calls do nothing or
 * answer their defaults. A capture runs from the uncaught-error handler or an engine warning,
 * through capture to the scrubbing pool, then through queueReport, and on to startSend when the
 * mode is automatic. Only one send runs at a time; the callers who ask meanwhile all share a
 * single waiting promise.
 */
#include "errorreporter.h"

#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "net/httprequest.h"
#include "core/language.h"
#include "core/preferencestore.h"
#include "net/servicesettings.h"
#include "ui/uikit.h"
#include "core/uncaughterror.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "scrubpersonaldata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QQmlEngine>
#include <QQmlError>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <chrono>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace zuvo {
namespace {

struct ReporterState {
    PreferenceStore *store = nullptr;
    QSet<QString> seen; // keys captured in this run
    int captured = 0;
    // Set while queueReport runs, so an error raised by the queueing itself makes capture return
    // at once instead of re-entering it.
    bool capturing = false;
    std::function<void()> refresh;
    UncaughtErrorHandler previousHandler;
    QObject *context = nullptr; // owns the running send; gone at uninstall
    QMetaObject::Connection engineWarnings;
    QPointer<HttpRequest> running;
    // The promise of the send in flight; uninstall resolves it false if it is still pending.
    std::shared_ptr<QPromise<bool>> runningPromise;
    std::shared_ptr<QPromise<bool>> waitingPromise; // the send asked for meanwhile
};

ReporterState &state()
{
    // Constructed on first use and shared by every function in this file.
    static ReporterState s;
    return s;
}

void refresh()
{
    if (state().refresh)
        state().refresh();
}

// The promise must already be started; its future is returned so callers can resolve and return in
// a single step.
QFuture<bool> resolved(std::shared_ptr<QPromise<bool>> promise, bool value)
{
    promise->addResult(value);
    promise->finish();
    return promise->future();
}

QString demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd string, which std::free releases here. On a nonzero status
    // the mangled name is used as it is; for example, St13runtime_error becomes
    // std::runtime_error.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

// Uncaught JavaScript exceptions, as the engine words them; other warnings
// (a missing image, a binding loop) are not errors of the app's code.
bool isScriptError(const QString &description)
{
    static const QStringList prefixes{"Error:",     "TypeError:", "ReferenceError:", "RangeError:",
                                      "SyntaxError:", "URIError:", "EvalError:"};
    for (const QString &prefix : prefixes)
        if (description.startsWith(prefix))
            return true;
    return false;
}

QString osText()
{
    const QString name = QSysInfo::prettyProductName().trimmed();
    // An empty product name gives "unknown" rather than a bare "linux ".
    return name.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("linux ") + name;
}

// Assumes the store is set; each caller checks that first.
QList<QString> storedQueue() { return state().store->getStringList(ErrorReporter::kPendingKey); }

void writeQueue(const QList<ErrorReport> &reports)
{
    PreferenceStore &store = *state().store;
    // An empty queue removes the key instead of storing an empty list.
    if (reports.isEmpty()) {
        store.remove(ErrorReporter::kPendingKey);
        return;
    }
    QStringList texts;
    for (const ErrorReport &report : reports)
        texts << QString::fromUtf8(report.toJson());
    store.setStringList(ErrorReporter::kPendingKey, texts); // unwaited: memory holds it at once
}

// One thread: reports are queued in the order they were captured.
WorkerPool &scrubbingPool()
{
    static auto *pool = new WorkerPool(1); // lives for the process
    return *pool;
}

struct ScrubbedError {
    QString message;
    QString stack;
};

// Interface thread: the scrubbed error becomes a queued report.
void queueReport(const QString &kind, const QString &text, const QString &trace)
{
    ReporterState &s = state();
    if (ErrorReporter::mode() == ErrorReportMode::never) // chosen while it was scrubbed
        return;
    QString firstLine;
    for (const QString &line : trace.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) {
            firstLine = line;
            break;
        }
    // The first 200 characters of the message plus the first non-blank trace line form the key, so
    // the same error from the same place is queued once per run.
    const QString key = text.left(200) + QLatin1Char('|') + firstLine;
    if (s.seen.contains(key))
        return;
    // The key is recorded before the cap check, so once the cap is reached repeats still return
    // here, and captured counts only the reports actually queued.
    s.seen.insert(key);
    if (s.captured >= ErrorReporter::kMaxPerRun)
        return;
    ++s.captured;

    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // Seconds come from the millisecond time and the fraction from micros % 1000000 padded to six
    // digits: 1700000000123456 µs gives a time ending ".123456Z".
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
    ErrorReport report{
        .id = QString::number(micros, 36) + QLatin1Char('-') + QString::number(s.captured),
        .time = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
                QStringLiteral("%1Z").arg(micros % 1'000'000, 6, 10, QLatin1Char('0')),
        .kind = kind,
        .message = text.left(ErrorReporter::kMaxMessage),
        .stack = trace.left(ErrorReporter::kMaxStack),
        .appVersion = UiKit::version(),
        .build = UiKit::buildNumber(),
        .os = osText(),
        .locale = localeTag(QLocale::system()),
    };
    // The queue is re-read from the store, so unparseable entries are dropped when it is
    // rewritten, and the oldest reports go first beyond kMaxQueued.
    QList<ErrorReport> queue = ErrorReporter::pending();
    queue << report;
    while (queue.size() > ErrorReporter::kMaxQueued)
        queue.removeFirst();
    writeQueue(queue);
    refresh();
    if (ErrorReporter::mode() == ErrorReportMode::automatic)
        ErrorReporter::sendPending();
}

// Declared ahead because sendWaiting and startSend call each other.
void startSend(std::shared_ptr<QPromise<bool>> promise);

// After a send: the next one asked for meanwhile, if any.
void sendWaiting()
{
    // The waiting slot is emptied before the next send starts, so a request made during that send
    // gets a fresh slot.
    if (auto next = std::exchange(state().waitingPromise, nullptr))
        startSend(std::move(next));
}

void startSend(std::shared_ptr<QPromise<bool>> promise)
{
    ReporterState &s = state();
    const QList<ErrorReport> reports = ErrorReporter::pending();
    if (reports.isEmpty()) {
        // An empty queue counts as sent, with no request made.
        resolved(promise, true);
        sendWaiting();
        return;
    }
    // The ids that go out are recorded so that only they leave the queue afterwards.
    QSet<QString> sent;
    QByteArray body = R"({"platform":"linux","reports":[)";
    for (qsizetype i = 0; i < reports.size(); ++i) {
        body += (i ? "," : "") + reports[i].toJson();
        sent.insert(reports[i].id);
    }
    body += "]}";

    const ServiceSettings settings = ServiceSettings::current();
    QNetworkRequest request(settings.webAddress(QStringLiteral("/api/report")));
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // Parented to the context, so uninstall's delete of the context also takes the request with
    // it.
    auto *exchange = new HttpRequest(s.context);
    s.running = exchange;
    s.runningPromise = promise;
    QObject::connect(exchange, &HttpRequest::finished, exchange, [exchange, sent, promise](const HttpResponse &answer) {
        exchange->deleteLater();
        ReporterState &s = state();
        s.running = nullptr;
        s.runningPromise.reset();
        // On failure the queue is left as it was, and the caller hears false.
        if (!answer.ok()) {
            qWarning().noquote() << "Error reports not sent:"
                                 << (answer.failure == HttpFailure::none ? QStringLiteral("HTTP %1").arg(answer.status)
                                                                         : answer.errorText);
            resolved(promise, false);
            sendWaiting();
            return;
        }
        // Only what went out leaves: a report captured meanwhile stays.
        QList<ErrorReport> rest;
        for (const ErrorReport &report : ErrorReporter::pending())
            if (!sent.contains(report.id))
                rest << report;
        writeQueue(rest);
        refresh();
        resolved(promise, true);
        sendWaiting();
    });
    exchange->start("POST", request, body, {.timeouts = {.whole = settings.reportTimeout}});
}

} // namespace

void ErrorReporter::install(PreferenceStore &store, QQmlEngine *engine)
{
    // Reinstalling first uninstalls, so the handler chain and the engine connection are not
    // doubled.
    if (isInstalled())
        uninstall();
    ReporterState &s = state();
    s.store = &store;
    s.seen.clear();
    s.captured = 0;
    s.context = new QObject;
    // The handler that was in place before is kept so uninstall can restore it; an exception on
    // another thread is handed to the application thread before capture.
    s.previousHandler = setUncaughtErrorHandler([](std::exception_ptr error) {
        const QString text = describe(error);
        const QString stack; // C++ exceptions carry none
        qWarning().noquote() << QStringLiteral("Uncaught: ") + text + QLatin1Char('\n') + stack;
        if (QThread::currentThread() == qApp->thread())
            capture(QStringLiteral("platform"), text, stack);
        else
            QMetaObject::invokeMethod(qApp, [text, stack] { capture(QStringLiteral("platform"), text, stack); },
                                      Qt::QueuedConnection);
    });
    if (engine)
        s.engineWarnings = QObject::connect(engine, &QQmlEngine::warnings, s.context, [](const QList<QQmlError> &list) {
            for (const QQmlError &warning : list)
                if (isScriptError(warning.description()))
                    capture(QStringLiteral("qt"), warning.description(),
                            QStringLiteral("%1:%2:%3")
                                .arg(warning.url().toString())
                                .arg(warning.line())
                                .arg(warning.column()));
        });
}

void ErrorReporter::uninstall()
{
    ReporterState &s = state();
    if (!s.store)
        return;
    setUncaughtErrorHandler(std::exchange(s.previousHandler, nullptr));
    QObject::disconnect(s.engineWarnings);
    delete std::exchange(s.context, nullptr); // ends a running send quietly
    // Pending callers are answered false rather than left waiting on promises that would never
    // finish.
    for (auto promise : {std::exchange(s.runningPromise, nullptr), std::exchange(s.waitingPromise, nullptr)})
        if (promise)
            resolved(promise, false);
    s.store = nullptr;
    s.seen.clear();
    s.captured = 0;
}

bool ErrorReporter::isInstalled() { return state().store != nullptr; }

ErrorReportMode ErrorReporter::mode()
{
    if (!state().store)
        return ErrorReportMode::ask;
    return errorReportModeFromName(state().store->getString(kModeKey));
}

QList<ErrorReport> ErrorReporter::pending()
{
    QList<ErrorReport> reports;
    if (!state().store)
        return reports;
    for (const QString &text : storedQueue())
        if (std::optional<ErrorReport> report = ErrorReport::fromJson(text.toUtf8()))
            reports << *report;
    return reports;
}

QFuture<void> ErrorReporter::capture(const QString &kind, const QString &message, const QString &stack)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QFuture<void> future = done->future();
    ReporterState &s = state();
    // The future is finished at once when nothing is installed or a report is already being
    // queued.
    if (!s.store || s.capturing) {
        done->finish();
        return future;
    }
    try {
        if (mode() == ErrorReportMode::never) {
            done->finish();
            return future;
        }
        // The one-thread pool keeps scrubbed errors in the order they were captured.
        auto scrubbing = runInBackground(scrubbingPool(), [message, stack] {
            return ScrubbedError{scrubPersonalData(message), scrubPersonalData(stack)};
        });
        // Gone with the context at uninstall: then nothing is queued, and the
        // promise, dropped unfinished, cancels the future.
        whenFinished(s.context, scrubbing, [kind, done](QFuture<ScrubbedError> scrubbed) {
            ReporterState &s = state();
            s.capturing = true;
            try {
                if (const std::optional<ScrubbedError> error = resultOf(scrubbed))
                    queueReport(kind, error->message, error->stack);
            } catch (...) {
                // A report that cannot be stored is dropped; the app goes on.
            }
            s.capturing = false;
            done->finish();
        });
    } catch (...) {
        done->finish(); // a capture that cannot start is dropped
    }
    return future;
}

QString ErrorReporter::describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfToolException &e) {
        return PdfToolException(e.failure(), QStringLiteral("<file>")).toString();
    } catch (const std::exception &e) {
        return demangled(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QFuture<bool> ErrorReporter::sendPending()
{
    ReporterState &s = state();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Nothing can be queued without a store, so the send counts as done.
    if (!s.store)
        return resolved(promise, true); // nothing queued
    // During a send, the first caller's promise becomes the waiting one and later callers get its
    // future, so three calls made meanwhile lead to a single further POST.
    if (s.running) {
        if (!s.waitingPromise) {
            s.waitingPromise = promise;
            return promise->future();
        }
        return s.waitingPromise->future();
    }
    // The future is taken before the promise is moved into startSend.
    QFuture<bool> future = promise->future();
    startSend(std::move(promise));
    return future;
}

void ErrorReporter::clear()
{
    if (!state().store)
        return;
    state().store->remove(kPendingKey);
    refresh();
}

void ErrorReporter::setMode(ErrorReportMode mode)
{
    if (!state().store)
        return;
    state().store->setString(kModeKey, toString(mode));
    // Choosing never also discards the reports already queued.
    if (mode == ErrorReportMode::never)
        clear();
}

// The hook is kept across install and uninstall and is called after every change to the queue.
void ErrorReporter::setRefreshHook(std::function<void()> hook) { state().refresh = std::move(hook); }

} // namespace zuvo
