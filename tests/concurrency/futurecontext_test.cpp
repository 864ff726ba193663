#include "concurrency/workerpool.h"
#include "concurrency/futurecontext.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <stop_token>

using namespace zuvo;

namespace {

// Holds a worker job until the test lets it finish; the job keeps its gate.
struct Gate {
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    WorkerFuture<int> run(int value)
    {
        return runInBackground(WorkerPool::jobs(), [gate = gate, value] {
            gate->acquire();
            return value;
        });
    }
    void release() { gate->release(); }
};

} // namespace

TEST(OnContext, DeliversResultsAndFailuresOnTheContextThread)
{
    QObject context;
    Gate gate;
    Qt::HANDLE seenOn = nullptr;
    int seen = 0;
    onContext(&context, gate.run(7)).then(&context, [&](int v) {
        seen = v;
        seenOn = QThread::currentThreadId();
    });
    gate.release();
    ASSERT_TRUE(waitFor([&] { return seen == 7; }));
    EXPECT_EQ(seenOn, QThread::currentThreadId());

    bool failed = false;
    onContext(&context, runInBackground(WorkerPool::jobs(), []() -> int {
        throw std::runtime_error("unreadable");
    }))
        .then(&context, [](int) { ADD_FAILURE() << "a failed job gave a result"; })
        .onFailed(&context, [&](const std::runtime_error &e) { failed = QByteArray(e.what()) == "unreadable"; });
    EXPECT_TRUE(waitFor([&] { return failed; }));

    bool cancelled = false;
    QFuture<int> dropped;
    {
        QPromise<int> never;
        dropped = never.future();
        never.start();
    } // a promise dropped unfinished cancels its future
    onContext(&context, dropped).onCanceled(&context, [&] {
        cancelled = true;
        return 0;
    });
    EXPECT_TRUE(waitFor([&] { return cancelled; }));
}

TEST(OnContext, NothingRunsOnceTheContextIsGone)
{
    // Many jobs finishing while their contexts are deleted: none of the
    // continuations may run, and nothing may touch a deleted context.
    std::atomic<int> ran = 0;
    for (int round = 0; round < 200; ++round) {
        Gate gate;
        auto *context = new QObject;
        onContext(context, gate.run(round)).then(context, [&ran](int) { ++ran; });
        gate.release();
        delete context;
        QCoreApplication::processEvents();
    }
    zuvo::WorkerPool::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);
}

namespace {

// A job that tells whether it was still wanted once let through its gate,
// then whether its stop was requested before the hang guard: what a wait
// inside it would hear.
struct StopProbe {
    QSemaphore gate;
    std::promise<bool> wanted;
    std::promise<bool> stopped;

    static WorkerFuture<void> run(WorkerPool &pool, std::shared_ptr<StopProbe> probe)
    {
        return runInBackground(pool, [probe] {
            probe->gate.acquire();
            probe->wanted.set_value(!currentJobStop().stop_requested());
            std::promise<void> requested;
            const std::stop_callback wake(currentJobStop(), [&requested] { requested.set_value(); });
            probe->stopped.set_value(requested.get_future().wait_for(std::chrono::milliseconds(kHangGuardMs))
                                     == std::future_status::ready);
        });
    }
};

} // namespace

// The stop a job's waits watch (jobstop.h) is not requested while anything
// listens for the job's outcome, and is requested, waking the job at once, by
// each way of no longer listening.
TEST(JobStop, IsRequestedOnceNobodyWantsTheJobsOutcome)
{
    // Each way listens to the work and hands back how it stops listening.
    using LetGo = std::function<void()>;
    QFutureWatcher<void> reused;
    const struct {
        const char *why;
        std::function<LetGo(WorkerFuture<void>)> listen;
    } ways[] = {
        {"its future cancelled",
         [](WorkerFuture<void> work) -> LetGo { return [work]() mutable { work.cancel(); }; }},
        {"its last future dropped",
         [](WorkerFuture<void> work) -> LetGo {
             auto held = std::make_shared<WorkerFuture<void>>(work);
             return [held] { *held = {}; };
         }},
        {"the context it is delivered to deleted",
         [](WorkerFuture<void> work) -> LetGo {
             auto *screen = new QObject;
             onContext(screen, work);
             return [screen] { delete screen; };
         }},
        {"the context that waits for its end deleted",
         [](WorkerFuture<void> work) -> LetGo {
             auto *screen = new QObject;
             whenFinished(screen, work, [](QFuture<void>) { ADD_FAILURE() << "heard by a context that is gone"; });
             return [screen] { delete screen; };
         }},
        {"its watcher deleted",
         [](WorkerFuture<void> work) -> LetGo {
             auto *watcher = new QFutureWatcher<void>;
             watch(*watcher, work);
             return [watcher] { delete watcher; };
         }},
        {"its watcher given other work",
         [&reused](WorkerFuture<void> work) -> LetGo {
             watch(reused, work);
             return [&reused] { watch(reused, runInBackground(WorkerPool::codec(), [] {})); };
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.why);
        auto probe = std::make_shared<StopProbe>();
        std::future<bool> wanted = probe->wanted.get_future();
        std::future<bool> stopped = probe->stopped.get_future();
        const LetGo letGo = way.listen(StopProbe::run(WorkerPool::codec(), probe));
        probe->gate.release();
        EXPECT_TRUE(wanted.get()) << "stopped while something listened";
        letGo();
        EXPECT_TRUE(stopped.get());
    }

    // Work a job starts for itself is unwanted with it.
    auto inner = std::make_shared<StopProbe>();
    std::future<bool> innerStopped = inner->stopped.get_future();
    WorkerFuture<void> outer = runInBackground(WorkerPool::jobs(), [inner] {
        StopProbe::run(WorkerPool::codec(), inner).waitForFinished();
    });
    inner->gate.release();
    outer.cancel();
    EXPECT_TRUE(innerStopped.get()) << "the job it started for itself";

    EXPECT_FALSE(currentJobStop().stop_possible()) << "outside a job nothing ever stops";
    runQueuedWork();
}
