// An 8-page text PDF turned into a searchable PDF end to end: our OCR run
// (each page rendered at 2.8 px/pt to JPEG q90 on its own engine context,
// recognised through the "zuvo/ocr" channel, W pages in flight) and
// buildSearchablePdf, against `pdftoppm -r 202 -jpeg` then `tesseract ... pdf`
// for each page, W pages at a time with OMP_THREAD_LIMIT=1, and the pages
// joined by `qpdf --empty --pages`. When ocrmypdf is installed, also
// `ocrmypdf --jobs W -l eng --output-type pdf`.
#include "benchtextpdf.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/ocr/ocrrun.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"
#include "features/pdf_tools/domain/searchablepdf.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

constexpr int kPages = 8;

// Our run and the searchable PDF it makes.
double ours(zuvo::OcrChannel &channel, int workers, const zuvo::PdfSource &source, int *pages, qsizetype *bytes)
{
    QElapsedTimer timer;
    timer.start();
    zuvo::OcrRun run(zuvo::OcrService(channel), workers);
    QFuture<QList<zuvo::OcrPageResult>> recognised = run.recognizePdf(source, QStringList{"en-US"});
    QEventLoop loop;
    QFutureWatcher<QList<zuvo::OcrPageResult>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(recognised);
    if (!recognised.isFinished())
        loop.exec();
    QList<zuvo::SearchablePage> searchable;
    for (const zuvo::OcrPageResult &result : recognised.result()) {
        zuvo::SearchablePage page{result.image, result.width, result.height, {}};
        for (const zuvo::OcrLine &line : result.page.lines)
            page.lines << zuvo::SearchableLine{line.text, line.left, line.top, line.right - line.left,
                                               line.bottom - line.top};
        searchable << page;
    }
    const QByteArray pdf = zuvo::buildSearchablePdf(searchable).result();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *pages = int(searchable.size());
    *bytes = pdf.size();
    return ms;
}

int run(const QString &command)
{
    return std::system(command.toLocal8Bit().constData());
}

// pdftoppm then tesseract (PDF output) for each page, `parallel` pages at a
// time, then the pages joined.
double peer(const QString &input, const QString &dir, int parallel)
{
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{1};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < parallel; ++t) {
        threads.emplace_back([&] {
            for (int page = next++; page <= kPages; page = next++) {
                const QString base = QStringLiteral("%1/p%2").arg(dir).arg(page, 2, 10, QLatin1Char('0'));
                if (run(QStringLiteral("pdftoppm -r 202 -jpeg -jpegopt quality=90 -f %1 -l %1 -singlefile '%2' '%3'")
                            .arg(page)
                            .arg(input, base))
                        != 0
                    || run(QStringLiteral("OMP_THREAD_LIMIT=1 tesseract '%1.jpg' '%1' -l eng pdf >/dev/null 2>&1")
                               .arg(base))
                           != 0)
                    failed = true;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QStringList parts;
    for (int page = 1; page <= kPages; ++page)
        parts << QStringLiteral("'%1/p%2.pdf'").arg(dir).arg(page, 2, 10, QLatin1Char('0'));
    if (failed || run(QStringLiteral("qpdf --empty --pages %1 -- '%2/peer.pdf'").arg(parts.join(' '), dir)) != 0) {
        std::fprintf(stderr, "the peer failed\n");
        std::exit(2);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const zuvo::PdfSource source{QStringLiteral("ocr-pipeline-bench.pdf"), bench::textPdf(kPages)};
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.pdf"));
    {
        QFile file(input);
        file.open(QIODevice::WriteOnly);
        file.write(source.bytes);
    }

    zuvo::OcrChannel channel;
    zuvo::OcrBackend backend;
    backend.install(channel);
    const int workers = backend.workerCount();
    std::printf("%d-page text PDF, W = %d, %d cores\n", kPages, workers, QThread::idealThreadCount());

    int pages = 0;
    qsizetype bytes = 0;
    const zuvo::PdfSource warmUp{QStringLiteral("warm-up.pdf"), bench::textPdf(workers)};
    ours(channel, workers, warmUp, &pages, &bytes); // each worker's engine loaded, as in a session
    const double oursMs = ours(channel, workers, source, &pages, &bytes);
    std::printf("ours: %d pages, %lld KB searchable PDF\n", pages, static_cast<long long>(bytes / 1024));
    const double peerMs = peer(input, dir.path(), workers);
    bench::report("8 pages to a searchable PDF, W in flight", oursMs, "pdftoppm + tesseract", peerMs);

    if (!QStandardPaths::findExecutable(QStringLiteral("ocrmypdf")).isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        const int status = run(QStringLiteral("ocrmypdf --jobs %1 -l eng --output-type pdf -q '%2' '%3/ocrmypdf.pdf'")
                                   .arg(workers)
                                   .arg(input, dir.path()));
        const double ocrmypdfMs = double(timer.nsecsElapsed()) / 1e6;
        if (status != 0)
            std::printf("ocrmypdf failed (status %d)\n", status);
        else
            bench::report("8 pages to a searchable PDF, W jobs", oursMs, "ocrmypdf", ocrmypdfMs);
    } else {
        std::printf("ocrmypdf is not installed: its comparison is skipped\n");
    }
    channel.setHandler({});
    return 0;
}
