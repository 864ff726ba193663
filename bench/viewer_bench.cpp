// The viewer on a 1000-page document made from a real file repeated: time
// to the first page drawn, time to show page 500 after a jump, and peak
// memory, beside pdftoppm rendering that one page at the same resolution.
#include "benchutil.h"

#include "core/uimetrics.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "pdfview/pdfview.h"
#include "pdfview/pdfviewercontroller.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {

constexpr int kPages = 1000;
constexpr int kJumpPage = 500;

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits, running the event loop, until `done` holds; returns the milliseconds taken.
template <class Done>
double msUntil(const QElapsedTimer &since, Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(since.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString input = bench::defaultPdf(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath("big.pdf");
    {
        QStringList args{"--empty", "--pages"};
        for (int i = 0; i < 60; ++i)
            args << input;
        args << "--" << dir.filePath("repeated.pdf");
        bench::runTool("qpdf", args);
        bench::runTool("qpdf", {"--empty", "--pages", dir.filePath("repeated.pdf"),
                                QStringLiteral("1-%1").arg(kPages), "--", big});
    }
    const long baseKb = peakRssKb();

    zuvo::pdf::setInterfaceThreadGuard(true);
    zuvo::UiMetrics::instance().setReduceMotion(true);
    zuvo::pdf::PdfWorker::instance().submit([](zuvo::pdf::EngineContext &) {}).waitForFinished();

    QQuickWindow window;
    window.resize(1280, 820);
    auto *view = new zuvo::PdfView(window.contentItem());
    view->setSize(QSizeF(1280, 820));
    view->setMargin(14);
    const qint64 budget = 100LL * 1024 * 1024;
    view->setCacheBytes(budget);
    zuvo::PdfViewerController controller;
    view->setController(&controller);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;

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
    const double firstMs = msUntil(timer, [&] { return pageReady(0); });
    const double scale = view->zoom() * window.effectiveDevicePixelRatio();

    timer.restart();
    controller.goToPage(kJumpPage);
    const double jumpMs = msUntil(timer, [&] { return view->currentPage() == kJumpPage && pageReady(kJumpPage - 1); });
    const long peakKb = peakRssKb();

    const QString dpi = QString::number(scale * 72, 'f', 2);
    const QString out = dir.filePath("peer");
    const double peerFirst = bench::medianMs(3, [&] {
        bench::runTool("pdftoppm", {"-f", "1", "-l", "1", "-r", dpi, big, out});
    });
    const double peerJump = bench::medianMs(3, [&] {
        bench::runTool("pdftoppm", {"-f", QString::number(kJumpPage), "-l", QString::number(kJumpPage), "-r", dpi,
                                    big, out});
    });

    std::printf("viewer, %d pages at %.0f dpi\n", kPages, scale * 72);
    bench::report("first page drawn (vs pdftoppm page 1)", firstMs, "pdftoppm", peerFirst);
    bench::report("page 500 after a jump (vs page 500)", jumpMs, "pdftoppm", peerJump);
    std::printf("peak memory: %.1f MiB (%.1f MiB above start; cache budget %.0f MiB)\n", peakKb / 1024.0,
                (peakKb - baseKb) / 1024.0, budget / 1048576.0);

    delete view;
    zuvo::pdf::PdfWorker::shutdown();
    return 0;
}
