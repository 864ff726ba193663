// Every page of a PDF rendered at scale 2 (144 dpi) to JPEG quality 90, against
// `pdftoppm -r 144 -jpeg -jpegopt quality=90` on the same file.
#include "benchutil.h"

#include "documentaccess.h"
#include "pagerendering.h"
#include "pdf/enginecontext.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = bench::defaultPdf(argc, argv);
    const zuvo::PdfSource source{path, bench::readAll(path)};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, source);
    QList<int> all;
    for (int p = 1; p <= pages; ++p)
        all.append(p);

    std::printf("%s: %d pages\n", qPrintable(path), pages);
    const double ours = bench::medianMs(5, [&] {
        zuvo::renderPdfPages(context, source, all, zuvo::PageImageFormat::jpg, 2.0);
    });
    QTemporaryDir dir;
    const double peer = bench::medianMs(5, [&] {
        bench::runTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-jpeg"),
                        QStringLiteral("-jpegopt"), QStringLiteral("quality=90"), path,
                        dir.filePath(QStringLiteral("page"))});
    });
    bench::report("render all pages, 144 dpi, JPEG q90", ours, "pdftoppm", peer);
    return 0;
}
