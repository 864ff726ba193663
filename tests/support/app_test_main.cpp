#include "app/zuvoapplication.h"
#include "concurrency/workerpool.h"
#include "pdf/pdfworker.h"
#include "core/preferencestore.h"

#include "support/owntempfolders.h"

#include <QThreadPool>

#include <gtest/gtest.h>

// The app's own application object, so exceptions that leave event handlers
// are reported as in the app.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto *folders = new zuvo::test::OwnTempFolders;
    listeners.Append(folders);
    zuvo::ZuvoApplication app(argc, argv);
    int result = RUN_ALL_TESTS();
    if (folders->changedShared())
        result = 1;
    // What the tests started ends before their folders go: a job still
    // writing into one would make it again, and it would outlive the run.
    zuvo::pdf::PdfWorker::shutdown();
    zuvo::WorkerPool::waitForIdle();
    zuvo::PreferenceStore::waitForWrites();
    QThreadPool::globalInstance()->waitForDone();
    listeners.Release(folders);
    if (!folders->leaveNothing())
        result = 1;
    delete folders;
    return result;
}
