#pragma once

// The one-line helpers most test files use, in one place: test files are
// compiled several to a unit, where two copies of a helper would clash.

#include "concurrency/workerpool.h"
#include "features/pdf_tools/domain/pdfsource.h"
#include "pdf/enginecontext.h"
#include "pdf/pdfworker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include <unistd.h>

// This thread's engine.
inline zuvo::pdf::EngineContext &ctx() { return zuvo::pdf::EngineContext::forThisThread(); }

// `bytes` as a document the user opened as `name`.
inline zuvo::PdfSource source(const QByteArray &bytes, const QString &name = QStringLiteral("doc.pdf"))
{
    return {name, bytes};
}

// `future` as the work of a fake service: the test's own thread finishes it
// (a ready value, a failure, a promise it holds), no worker of ours.
template <class T> zuvo::WorkerFuture<T> testWork(QFuture<T> future)
{
    return zuvo::WorkerFuture<T>(std::move(future), zuvo::WorkerRank::Unranked);
}

// A progress callback for calls whose progress a test does not check.
inline void ignoreProgress(int, int) {}

// How long any wait of a test may last before the test calls it hung. Only a
// hang guard: a wait ends on the event it waits for, and a loaded machine may
// take seconds for one frame. No test is about speed (speed is measured in
// bench/).
inline constexpr int kHangGuardMs = 60'000;

// The last minute's load a processor; 1 where it cannot be read.
inline double machineLoadShare()
{
    double load[1] = {0};
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return getloadavg(load, 1) == 1 && processors > 0 ? load[0] / double(processors) : 1.0;
}

// Where childHangGuardMs reads the load: a test of the guard sets its own.
inline std::function<double()> hangGuardLoadShare = machineLoadShare;

// The hang guard for a child process that decodes: as long as kHangGuardMs
// on an idle machine, longer in proportion as the machine's load passes its
// processors (a decode beside eight busy loops gets a share of one), up to
// eight times. Read when the child starts.
inline int childHangGuardMs()
{
    return int(kHangGuardMs * std::clamp(hangGuardLoadShare(), 1.0, 8.0));
}

// Runs the event loop until `condition` holds; false only when it never did.
inline bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kHangGuardMs);
}

// Runs the work already under way to its end: the posted events, the jobs
// they start on the worker pools and the PDF worker, and what those post
// back, a few hand-offs deep. A check that something did not happen comes
// after this (or after the window's next frame, or a timer as long as the
// app's), never after a sleep, which a loaded machine outlasts.
inline void runQueuedWork()
{
    for (int handOff = 0; handOff < 6; ++handOff) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        zuvo::WorkerPool::waitForIdle();
        zuvo::pdf::PdfWorker::instance().submit([](zuvo::pdf::EngineContext &) {}).waitForFinished();
    }
    QCoreApplication::processEvents();
}

// Runs the event loop until a timer of `ms` started now has fired, then the
// work that let loose. An app timer of less than `ms` started before this
// call has fired by then, however loaded the machine: a check that such a
// timer did nothing (or did its one thing) comes after this, never after a
// sleep.
inline void waitPastTimer(int ms)
{
    bool past = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&past] { past = true; });
    waitFor([&] { return past; });
    runQueuedWork();
}

// The warnings written to the log while `body` runs, on any thread.
inline QStringList loggedWarnings(const std::function<void()> &body)
{
    static QStringList *seen = nullptr;
    QStringList lines;
    seen = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg && seen)
            *seen << text;
    });
    body();
    qInstallMessageHandler(previous);
    seen = nullptr;
    return lines;
}
