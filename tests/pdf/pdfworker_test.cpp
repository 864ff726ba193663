#include "pdf/enginedocument.h"
#include "pdf/pdfworker.h"
#include "pdf/viewer/viewerdocument.h"
#include "support/fixtures.h"

#include <QThread>

#include <numeric>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using zuvo::pdf::EngineContext;
using zuvo::pdf::PdfWorker;

TEST(PdfWorker, RunsJobsInSubmissionOrderOnItsOwnThread)
{
    std::vector<int> order; // touched only by the worker thread
    QList<zuvo::WorkerFuture<QThread *>> futures;
    for (int i = 0; i < 50; ++i) {
        futures.append(PdfWorker::instance().submit([&order, i](EngineContext &) {
            order.push_back(i);
            return QThread::currentThread();
        }));
    }
    QThread *workerThread = futures.first().result();
    for (auto &f : futures)
        EXPECT_EQ(f.result(), workerThread);
    EXPECT_NE(workerThread, QThread::currentThread());
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST(PdfWorker, FailingJobKeepsItsExceptionTypeAndTheQueueGoesOn)
{
    auto failing = PdfWorker::instance().submit(
        [](EngineContext &) -> int { throw std::out_of_range("Page 7 outside 1..5"); });
    auto next = PdfWorker::instance().submit([](EngineContext &) { return 42; });
    try {
        failing.waitForFinished();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Page 7 outside 1..5");
    }
    EXPECT_EQ(next.result(), 42);
}

TEST(PdfWorker, RestartsAfterShutdownAndDropsItsContext)
{
    PdfWorker::instance().submit([](EngineContext &) {}).waitForFinished();
    const int contexts = EngineContext::liveCount();
    PdfWorker::shutdown();
    EXPECT_EQ(EngineContext::liveCount(), contexts - 1);
    EXPECT_EQ(PdfWorker::instance().submit([](EngineContext &) { return 1; }).result(), 1);
}

// A view may still hold a document when the worker stops (the app closing
// while an open is answered): it is dropped later, on the next worker, with
// the context it was opened with, which waits for it.
TEST(PdfWorker, ADocumentHeldPastAStopKeepsItsContextUntilItGoes)
{
    PdfWorker::shutdown();
    const int documents = zuvo::pdf::EngineDocument::liveCount();
    const int contexts = EngineContext::liveCount();
    auto view = std::make_unique<zuvo::pdf::ViewerDocument>();
    view->open({QStringLiteral("held.pdf"), {}, fixtures::simple(2)}).waitForFinished();
    PdfWorker::shutdown();
    EXPECT_EQ(EngineContext::liveCount(), contexts + 1) << "kept for the open document";
    view.reset(); // the release runs on a new worker
    PdfWorker::shutdown();
    EXPECT_EQ(zuvo::pdf::EngineDocument::liveCount(), documents);
    EXPECT_EQ(EngineContext::liveCount(), contexts);
}
