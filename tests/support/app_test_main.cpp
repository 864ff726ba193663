#include "app/zuvoapplication.h"
#include "pdf/pdfworker.h"

#include "support/owntempfolders.h"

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
    delete listeners.Release(folders);
    zuvo::pdf::PdfWorker::shutdown();
    return result;
}
