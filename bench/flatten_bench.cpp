// Every page of a PDF flattened (scale 2, JPEG quality 88, the pages then
// replaced by their pictures), against `pdftoppm -r 144 -jpeg -jpegopt
// quality=88`, which only renders and encodes the same pages.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/compression.h"
#include "features/pdf_tools/domain/documentaccess.h"
#include "concurrency/workerpool.h"
#include "pdf/enginecontext.h"

#include <QGuiApplication>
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
    const auto progress = [](int, int) {};

    std::printf("%s: %d pages, %d page workers\n", qPrintable(path), pages,
                zuvo::WorkerPool::pages().maxThreadCount());
    const double ours = bench::medianMs(3, [&] { zuvo::flattenPdf(context, source, progress); });
    QTemporaryDir dir;
    const double peer = bench::medianMs(3, [&] {
        bench::pdftoppmJpeg(path, QStringLiteral("144"), 88, dir.filePath(QStringLiteral("page")));
    });
    bench::report("flatten all pages, scale 2, JPEG q88", ours, "pdftoppm", peer);
    return 0;
}
