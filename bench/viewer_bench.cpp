// The viewer on 1,000- and 10,000-page documents made from a real file
// repeated: time to the first page drawn, time to show the middle page after
// a jump, and peak memory, beside pdftoppm rendering that one page at the
// same resolution. The goal for the first page is at most 0.8 x pdftoppm.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "ui/uimetrics.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "pdfview/pdfview.h"
#include "pdfview/pdfviewercontroller.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Waits, running the event loop, until `done` holds; returns the milliseconds taken.
template <class Done>
double msUntil(const QElapsedTimer &since, Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(since.nsecsElapsed()) / 1e6;
}

// Builds a document of `pages` pages from the input repeated, shows it in a
// fresh view and prints the times beside pdftoppm's.
void runOn(QQuickWindow &window, const QString &input, const QString &dir, int pages)
{
    const QString big = QDir(dir).filePath(QStringLiteral("big-%1.pdf").arg(pages));
    {
        const QString repeated = QDir(dir).filePath("repeated.pdf");
        if (!QFile::exists(repeated)) {
            QStringList args{"--empty", "--pages"};
            for (int i = 0; i < 60; ++i)
                args << input;
            args << "--" << repeated;
            bench::runTool("qpdf", args);
        }
        QStringList args{"--empty", "--pages"};
        for (int copies = 0; copies * 1000 < pages; ++copies)
            args << repeated << QStringLiteral("1-%1").arg(std::min(1000, pages - copies * 1000));
        args << "--" << big;
        bench::runTool("qpdf", args);
    }
    const int jumpPage = pages / 2;
    const long baseKb = bench::statusKb("VmHWM");

    auto *view = new zuvo::PdfView(window.contentItem());
    view->setSize(QSizeF(1280, 820));
    view->setMargin(14);
    const qint64 budget = 100LL * 1024 * 1024;
    view->setCacheBytes(budget);
    zuvo::PdfViewerController controller;
    view->setController(&controller);

    const auto pageReady = [&](int index) {
        if (view->status() != zuvo::PdfView::Status::Ready)
            return false;
        const QRectF r = view->layout().pages[index];
        const double dpr = window.effectiveDevicePixelRatio();
        const QSize px = zuvo::pdf::renderPixelSize(r.size(), view->zoom() * dpr, 16'000'000);
        return view->cache().contains({view->documentId(), index, px});
    };

    QElapsedTimer timer;
    timer.start();
    view->setPath(big);
    const double readyMs = msUntil(timer, [&] { return view->status() == zuvo::PdfView::Status::Ready; });
    const double firstMs = msUntil(timer, [&] { return pageReady(0); });
    const double scale = view->zoom() * window.effectiveDevicePixelRatio();

    timer.restart();
    controller.goToPage(jumpPage);
    const double jumpMs = msUntil(timer, [&] { return view->currentPage() == jumpPage && pageReady(jumpPage - 1); });
    const long peakKb = bench::statusKb("VmHWM");

    const QString dpi = QString::number(scale * 72, 'f', 2);
    const QString out = QDir(dir).filePath("peer");
    const double peerFirst = bench::medianMs(3, [&] {
        bench::runTool("pdftoppm", {"-f", "1", "-l", "1", "-r", dpi, big, out});
    });
    const double peerJump = bench::medianMs(3, [&] {
        bench::runTool("pdftoppm", {"-f", QString::number(jumpPage), "-l", QString::number(jumpPage), "-r", dpi,
                                    big, out});
    });

    std::printf("viewer, %d pages at %.0f dpi\n", pages, scale * 72);
    bench::report("first page drawn (vs pdftoppm page 1)", firstMs, "pdftoppm", peerFirst);
    std::printf("  of which opening (page count, first page sizes): %.1f ms\n", readyMs);
    bench::report(qPrintable(QStringLiteral("page %1 after a jump (vs that page)").arg(jumpPage)), jumpMs, "pdftoppm",
                  peerJump);
    std::printf("peak memory: %.1f MiB (%.1f MiB above start; cache budget %.0f MiB)\n", peakKb / 1024.0,
                (peakKb - baseKb) / 1024.0, budget / 1048576.0);
    delete view;
    QFile::remove(big);
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString input = bench::defaultPdf(argc, argv);
    QTemporaryDir dir;

    zuvo::pdf::setInterfaceThreadGuard(true);
    zuvo::UiMetrics::instance().setReduceMotion(true);
    zuvo::pdf::PdfWorker::instance().submit([](zuvo::pdf::EngineContext &) {}).waitForFinished();

    QQuickWindow window;
    window.resize(1280, 820);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    for (const int pages : {1000, 10000})
        runOn(window, input, dir.path(), pages);
    zuvo::pdf::PdfWorker::shutdown();
    return 0;
}
