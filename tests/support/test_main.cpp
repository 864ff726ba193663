#include "pictures/imagecodec.h"
#include "concurrency/workerpool.h"
#include "pdf/pdfworker.h"

#include <QApplication>

#include "support/owntempfolders.h"

#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto *folders = new zuvo::test::OwnTempFolders;
    listeners.Append(folders);
    QApplication app(argc, argv);
    zuvo::useImageAllocationLimit(); // as the app: pictures up to 1 GB decoded
    int result = RUN_ALL_TESTS();
    if (folders->changedShared())
        result = 1;
    // What the tests started ends before their folders go: a job still
    // writing into one would make it again, and it would outlive the run.
    zuvo::pdf::PdfWorker::shutdown();
    zuvo::WorkerPool::waitForIdle();
    QThreadPool::globalInstance()->waitForDone();
    listeners.Release(folders);
    if (!folders->leaveNothing())
        result = 1;
    delete folders;
    return result;
}
