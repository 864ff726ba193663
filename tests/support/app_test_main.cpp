#include "app/zuvoapplication.h"
#include "pdf/pdfworker.h"

#include <gtest/gtest.h>

// The app's own application object, so exceptions that leave event handlers
// are reported as in the app.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    zuvo::ZuvoApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    zuvo::pdf::PdfWorker::shutdown();
    return result;
}
