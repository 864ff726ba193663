// Every page of a PDF stamped with a page number (scale 2.2, JPEG quality 90,
// the pages then replaced by their pictures), against
// `pdftoppm -r 158.4 -jpeg -jpegopt quality=90`, which only renders and
// encodes the same pages. Also run with one page worker, to show what
// spreading the pages over workers gains. Then the grayscale tool's pages
// against `pdftoppm -gray` at the same resolution and quality.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/singlefile/stamppainters.h"
#include "concurrency/workerpool.h"
#include "pdf/enginecontext.h"
#include "features/pdf_tools/domain/stamping.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = bench::defaultPdf(argc, argv);
    const zuvo::PdfSource source{path, bench::readAll(path)};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, source);
    const auto painter = [](QPainter &canvas, QSizeF size, int page, int total) {
        zuvo::paintPageNumber(canvas, size, zuvo::NumberPosition::bottomCenter,
                              zuvo::formatPageNumber(page, total, zuvo::NumberStyle::nOfTotal, {}),
                              0.02);
    };

    std::printf("%s: %d pages, %d page workers\n", qPrintable(path), pages,
                zuvo::WorkerPool::pages().maxThreadCount());
    const double ours = bench::medianMs(3, [&] { zuvo::stampPages(context, source, painter); });
    QTemporaryDir dir;
    const double peer = bench::medianMs(3, [&] {
        bench::pdftoppmJpeg(path, QStringLiteral("158.4"), 90, dir.filePath(QStringLiteral("page")));
    });
    bench::report("stamp all pages, scale 2.2, JPEG q90", ours, "pdftoppm", peer);

    const int workers = zuvo::WorkerPool::pages().maxThreadCount();
    zuvo::WorkerPool::pages().setMaxThreadCount(1);
    const double serial = bench::medianMs(3, [&] { zuvo::stampPages(context, source, painter); });
    zuvo::WorkerPool::pages().setMaxThreadCount(workers);
    bench::report("stamp all pages, 1 worker", serial, "pdftoppm", peer);

    const auto gray = [](QPainter &canvas, QSizeF size, int, int) { zuvo::paintGrayscale(canvas, size); };
    const double oursGray = bench::medianMs(3, [&] { zuvo::stampPages(context, source, gray); });
    const double peerGray = bench::medianMs(3, [&] {
        bench::pdftoppmJpeg(path, QStringLiteral("158.4"), 90, dir.filePath(QStringLiteral("gray")), {QStringLiteral("-gray")});
    });
    bench::report("grayscale all pages, scale 2.2, JPEG q90", oursGray, "pdftoppm -gray", peerGray);
    return 0;
}
