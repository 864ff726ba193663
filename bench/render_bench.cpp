// Every page of a multi-page real PDF rendered at scale 2 (144 dpi) to JPEG
// quality 90, against `pdftoppm -r 144 -jpeg -jpegopt quality=90` on the same
// file; also with one page worker, to show what spreading the pages gains.
// Peak memory is printed after each of ours.
#include "benchutil.h"

#include "documentaccess.h"
#include "pagerendering.h"
#include "pdf/background.h"
#include "pdf/enginecontext.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = bench::multiPagePdf(argc, argv, dir.path());
    const zuvo::PdfSource source{path, bench::readAll(path)};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, source);
    QList<int> all;
    for (int p = 1; p <= pages; ++p)
        all.append(p);
    const int workers = zuvo::pdf::pagePool()->maxThreadCount();

    std::printf("%s: %d pages, %d page workers\n", qPrintable(path), pages, workers);
    const double startMb = bench::peakRssMb();
    const double ours = bench::medianMs(3, [&] {
        zuvo::renderPdfPages(context, source, all, zuvo::PageImageFormat::jpg, 2.0);
    });
    const double peakMb = bench::peakRssMb();
    const double peer = bench::medianMs(3, [&] {
        bench::runTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-jpeg"),
                        QStringLiteral("-jpegopt"), QStringLiteral("quality=90"), path,
                        dir.filePath(QStringLiteral("page"))});
    });
    bench::report("render all pages, 144 dpi, JPEG q90", ours, "pdftoppm", peer);
    std::printf("peak memory: %.1f MiB (%.1f MiB above start)\n", peakMb, peakMb - startMb);

    zuvo::pdf::pagePool()->setMaxThreadCount(1);
    const double serial = bench::medianMs(1, [&] {
        zuvo::renderPdfPages(context, source, all, zuvo::PageImageFormat::jpg, 2.0);
    });
    zuvo::pdf::pagePool()->setMaxThreadCount(workers);
    bench::report("render all pages, 1 worker", serial, "pdftoppm", peer);
    return 0;
}
