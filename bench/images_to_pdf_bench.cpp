// Images to PDF on 20 photos of 12 MP (made here, JPEG 90 as a camera
// writes them) against the same work done by ImageMagick: each photo decoded
// and encoded again as JPEG 92 (`convert in.jpg -quality 92 out.jpg`), as
// many at a time as our codec pool has threads, each convert on one thread.
// Debian's ImageMagick policy forbids writing PDF, so the peer writes the
// JPEGs only; ours also writes the PDF. Goal: ratio at most 0.5.
// When img2pdf is installed its time is printed too, for information: it
// wraps the JPEG bytes without decoding them, which a re-encode cannot match.
#include "benchphotos.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "pictures/imagecodec.h"
#include "features/converter/domain/imageconversion.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "concurrency/workerpool.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace {

using bench::convertProgram;

constexpr int kPhotos = 20;
const QSize kPhotoSize(4000, 3000); // 12 MP

QByteArray photo(int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, kPhotoSize.width(), kPhotoSize.height());
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 150) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(seed);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 80; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 80 + random.bounded(170), 150));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(kPhotoSize.width()), random.bounded(kPhotoSize.height())),
                            60 + random.bounded(500), 60 + random.bounded(500));
    }
    painter.end();
    bench::addGrain(image, random);
    return zuvo::encodeImage(image, "jpeg", 90);
}

// Runs one command per argument list, at most `parallel` at once; exits on a failure.
void runAll(const QString &program, const QList<QStringList> &commands, int parallel)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
    QList<std::shared_ptr<QProcess>> running;
    qsizetype next = 0;
    const auto finishOne = [&] {
        std::shared_ptr<QProcess> process = running.takeFirst();
        if (!process->waitForFinished(-1) || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process->readAllStandardError().constData());
            std::exit(2);
        }
    };
    while (next < commands.size() || !running.isEmpty()) {
        while (next < commands.size() && running.size() < parallel) {
            auto process = std::make_shared<QProcess>();
            process->setProcessEnvironment(environment);
            process->start(program, commands[next++]);
            running << process;
        }
        finishOne();
    }
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo::useImageAllocationLimit();
    QTemporaryDir dir;
    const int threads = zuvo::WorkerPool::codec().maxThreadCount();

    std::printf("making %d photos of %d x %d...\n", kPhotos, kPhotoSize.width(), kPhotoSize.height());
    QList<zuvo::WorkerFuture<QByteArray>> making;
    for (int i = 0; i < kPhotos; ++i)
        making << zuvo::runInBackground(zuvo::WorkerPool::jobs(), [i] { return photo(i + 1); });
    zuvo::ImagesToPdfRequest request;
    QStringList paths;
    qint64 inputBytes = 0;
    for (int i = 0; i < kPhotos; ++i) {
        request.images << making[i].result();
        inputBytes += request.images.last().size();
        paths << dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(request.images.last()) != request.images.last().size())
            return 2;
    }
    std::printf("%d photos, %.1f MB in all; %d codec threads, %d converts at once\n", kPhotos, inputBytes / 1e6,
                threads, threads);

    qint64 outputBytes = 0;
    const double ours = bench::medianMs(3, [&] {
        const std::optional<QByteArray> pdf = zuvo::imagesToPdfInBackground(request).result().pdf;
        if (!pdf) {
            std::fprintf(stderr, "imagesToPdf failed\n");
            std::exit(2);
        }
        outputBytes = pdf->size();
    });
    QList<QStringList> commands;
    for (const QString &path : paths)
        commands << QStringList{path, QStringLiteral("-quality"), QStringLiteral("92"),
                                QString(path).replace(QStringLiteral(".jpg"), QStringLiteral("-q92.jpg"))};
    const double peer = bench::medianMs(3, [&] { runAll(convertProgram(), commands, threads); });
    std::printf("our PDF: %.1f MB\n", outputBytes / 1e6);
    bench::report("imagesToPdf, 20 photos of 12 MP", ours, "convert", peer);
    std::printf("goal: ratio at most 0.50 -> %s\n", ours / peer <= 0.5 ? "met" : "NOT met");

    const QString img2pdf = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    if (img2pdf.isEmpty()) {
        std::printf("img2pdf not installed: no information ratio\n");
        return 0;
    }
    const QString wrapped = dir.filePath(QStringLiteral("img2pdf.pdf"));
    const double wrap = bench::medianMs(3, [&] {
        bench::runTool(img2pdf, QStringList{QStringLiteral("-o"), wrapped} + paths);
    });
    std::printf("img2pdf PDF: %.1f MB (the photos' bytes as they are)\n", QFileInfo(wrapped).size() / 1e6);
    bench::report("  for information: vs img2pdf (no re-encode)", ours, "img2pdf", wrap);
    return 0;
}
