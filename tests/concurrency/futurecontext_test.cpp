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

// A job that tells, through `stopped`, whether its stop was requested
// before the hang guard: what a wait inside it would hear.
WorkerFuture<void> untilStopped(WorkerPool &pool, std::shared_ptr<std::promise<bool>> stopped)
{
    return runInBackground(pool, [stopped] {
        std::promise<void> requested;
        const std::stop_callback wake(currentJobStop(), [&requested] { requested.set_value(); });
        stopped->set_value(requested.get_future().wait_for(std::chrono::milliseconds(kHangGuardMs))
                           == std::future_status::ready);
    });
}

} // namespace

// The stop a job's waits watch (jobstop.h) is requested by each way of no
// longer wanting its outcome, woken at once, and never while something still
// listens.
TEST(JobStop, IsRequestedOnceNobodyWantsTheJobsOutcome)
{
    using Letting = std::function<void(WorkerFuture<void>)>;
    QFutureWatcher<void> reused;
    const struct {
        const char *why;
        Letting letGo;
    } ways[] = {
        {"its future cancelled", [](WorkerFuture<void> work) { work.cancel(); }},
        {"every future of it dropped", [](WorkerFuture<void>) {}},
        {"the context it is delivered to deleted",
         [](WorkerFuture<void> work) {
             auto *screen = new QObject;
             onContext(screen, work);
             work = {};
             delete screen;
         }},
        {"the context that waits for its end deleted",
         [](WorkerFuture<void> work) {
             auto *screen = new QObject;
             whenFinished(screen, work, [](QFuture<void>) { ADD_FAILURE() << "heard by a context that is gone"; });
             work = {};
             delete screen;
         }},
        {"its watcher deleted",
         [](WorkerFuture<void> work) {
             auto watcher = std::make_unique<QFutureWatcher<void>>();
             watch(*watcher, work);
         }},
        {"its watcher given other work",
         [&reused](WorkerFuture<void> work) {
             watch(reused, work);
             work = {};
             watch(reused, runInBackground(WorkerPool::codec(), [] {}));
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.why);
        auto stopped = std::make_shared<std::promise<bool>>();
        std::future<bool> told = stopped->get_future();
        way.letGo(untilStopped(WorkerPool::codec(), stopped));
        EXPECT_TRUE(told.get());
    }

    // Work a job starts for itself is unwanted with it.
    auto innerStopped = std::make_shared<std::promise<bool>>();
    std::future<bool> innerTold = innerStopped->get_future();
    WorkerFuture<void> outer = runInBackground(WorkerPool::jobs(), [innerStopped] {
        untilStopped(WorkerPool::codec(), innerStopped).waitForFinished();
    });
    outer.cancel();
    EXPECT_TRUE(innerTold.get()) << "the job it started for itself";

    // Wanted while anything listens; outside a job nothing ever stops.
    QObject screen;
    bool heard = false;
    auto wanted = std::make_shared<std::promise<bool>>();
    std::future<bool> wantedTold = wanted->get_future();
    whenFinished(&screen, runInBackground(WorkerPool::codec(), [wanted] {
                     wanted->set_value(currentJobStop().stop_possible() && !currentJobStop().stop_requested());
                 }),
                 [&heard](QFuture<void>) { heard = true; });
    EXPECT_TRUE(wantedTold.get()) << "a job heard by a living context";
    EXPECT_TRUE(waitFor([&] { return heard; }));
    EXPECT_FALSE(currentJobStop().stop_possible()) << "the interface thread";
    runQueuedWork();
}
