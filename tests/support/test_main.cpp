#include "pictures/imagecodec.h"
#include "pdf/pdfworker.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    zuvo::useImageAllocationLimit(); // as the app: pictures up to 1 GB decoded
    const int result = RUN_ALL_TESTS();
    zuvo::pdf::PdfWorker::shutdown();
    return result;
}
