#include "concurrency/workerpool.h"
#include "concurrency/futurecontext.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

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
