// Text recognition of an 8-page text PDF rendered at 2.8 px/pt to JPEG q90,
// through the "zuvo/ocr" channel with its W workers (one engine per worker,
// loaded once), against the `tesseract` program on the same pictures, W at a
// time with OMP_THREAD_LIMIT=1 (one process and one model load per page).
// Then one worker against one program at a time on the first 3 pages, and,
// for information, the program on one page without the thread limit (given
// a minute). A page takes seconds, so the page counts keep the bench short.
#include "benchtextpdf.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "pdf/enginecontext.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

constexpr int kPages = 8;
constexpr int kSerialPages = 3;

// All pages through the channel at once; the backend runs W of them at a time.
double throughChannel(zuvo::OcrChannel &channel, const QList<QByteArray> &pages)
{
    QElapsedTimer timer;
    timer.start();
    int left = int(pages.size());
    QEventLoop loop;
    for (const QByteArray &page : pages) {
        QVariantMap arguments{{QStringLiteral("bytes"), page}, {QStringLiteral("languages"), QVariantList{"en"}}};
        channel.invoke(QStringLiteral("recognize"), arguments)
            .then(QtFuture::Launch::Sync, [&](const zuvo::OcrReply &reply) {
                if (reply.kind != zuvo::OcrReply::Kind::success) {
                    std::fprintf(stderr, "recognition failed: %s\n", qPrintable(reply.message));
                    std::exit(2);
                }
                if (--left == 0)
                    loop.quit();
            });
    }
    if (left > 0)
        loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// `tesseract page.jpg stdout -l eng` for every page, `parallel` at a time.
double throughProgram(const QStringList &files, int parallel, bool limitThreads)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (limitThreads)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype first = 0; first < files.size(); first += parallel) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (qsizetype i = first; i < std::min(files.size(), first + parallel); ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            process->start(QStringLiteral("tesseract"),
                           {files[i], QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng")});
            running.push_back(std::move(process));
        }
        for (auto &process : running) {
            if (!process->waitForFinished(-1) || process->exitCode() != 0) {
                std::fprintf(stderr, "tesseract failed\n");
                std::exit(2);
            }
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const zuvo::PdfSource source{QStringLiteral("ocr-bench.pdf"), bench::textPdf(kPages)};
    QList<int> numbers;
    for (int page = 1; page <= kPages; ++page)
        numbers << page;
    const QList<QByteArray> pages =
        zuvo::renderPdfPages(zuvo::pdf::EngineContext::forThisThread(), source, numbers,
                             zuvo::PageImageFormat::jpg, 2.8, {.jpgQuality = 90});
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < pages.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("page%1.jpg").arg(i + 1));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pages[i]);
        files << path;
    }

    zuvo::OcrChannel channel;
    zuvo::OcrBackend backend;
    backend.install(channel);
    const int workers = backend.workerCount();
    std::printf("%d pages of %d KB JPEG (2.8 px/pt), W = %d workers, %d cores\n", int(pages.size()),
                int(pages.first().size() / 1024), workers, QThread::idealThreadCount());
    throughChannel(channel, pages.mid(0, workers)); // each worker's engine loaded, as in a session
    const double ours = throughChannel(channel, pages);
    const double peer = throughProgram(files, workers, true);
    bench::report("8 pages, W workers", ours, "tesseract", peer);

    channel.setHandler({});
    zuvo::OcrBackend single(zuvo::OcrBackend::Options{.workers = 1});
    single.install(channel);
    throughChannel(channel, pages.mid(0, 1));
    const double oursSerial = throughChannel(channel, pages.mid(0, kSerialPages));
    const double peerSerial = throughProgram(files.mid(0, kSerialPages), 1, true);
    bench::report("3 pages, 1 worker", oursSerial, "tesseract", peerSerial);
    // Without the limit tesseract's OpenMP threads spin for cores: on a busy
    // machine one page took minutes, so one page is read and given a minute.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    QProcess unlimited;
    unlimited.setProcessEnvironment(environment);
    unlimited.setStandardOutputFile(QProcess::nullDevice());
    unlimited.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    unlimited.start(QStringLiteral("tesseract"), {files.first(), QStringLiteral("stdout"), QStringLiteral("-l"),
                                                  QStringLiteral("eng")});
    if (unlimited.waitForFinished(60000)) {
        std::printf("for information: tesseract on one page without OMP_THREAD_LIMIT %.1f ms\n",
                    double(timer.nsecsElapsed()) / 1e6);
    } else {
        unlimited.kill();
        unlimited.waitForFinished();
        std::printf("for information: tesseract on one page without OMP_THREAD_LIMIT did not finish in a minute\n");
    }
    channel.setHandler({});
    return 0;
}
