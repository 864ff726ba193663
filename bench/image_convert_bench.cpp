// The batch converter's run against ImageMagick's convert on the same files:
// 24 photo-like 12 MP JPEGs (made here) scaled to 50 % and written as PNG,
// then as JPEG at quality 85. Ours: convertImage on the codec pool with at
// most three conversions in flight, as the converter screen runs them; the
// peer: `convert in.jpg -resize 50% out.png` (and `-quality 85 out.jpg`),
// three processes at a time. 12 MP is 96 MB in ImageMagick's Q16 pixel
// cache, inside Debian's policy (256 MiB of memory, 128 MP of area).
// Then one 108 MP photo (12000 x 9000) to WebP at quality 90: ours through
// convertImage on the codec pool, as the converter runs it, against
// `cwebp -q 90` (Debian's webp) on the same JPEG.
//   zuvo_bench_image_convert [photos]
#include "benchphotos.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "pictures/imagecodec.h"
#include "features/converter/domain/imageconversion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <numeric>

namespace {

// Caps conversions in flight on both sides: ours starts this many up front, and peer runs its
// processes in batches of this size.
constexpr int kInFlight = 3;

// Makes a deterministic photo-like JPEG: the same seed and size always give the same bytes, since
// the colours and ellipses come from the seed.
QByteArray photo(int seed, QSize size = {4000, 3000})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width();
    const int h = size.height();
    QLinearGradient sky(0, 0, w, h);
    // Hues derive from the seed: seed 1 runs from hue 47 to 197, and seed 8 from 376 % 360 = 16 to
    // 166.
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 150) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 80; ++i) {
        // Alpha 140 lets the ellipses blend into the gradient and into each other.
        painter.setBrush(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 80 + random.bounded(170), 140));
        // Radii run from 60 to 559 at a width of 4000 and scale in integer steps with the width,
        // so a 12000-wide photo gets three times those radii.
        painter.drawEllipse(QPointF(random.bounded(w), random.bounded(h)), (60 + random.bounded(500)) * w / 4000,
                            (60 + random.bounded(500)) * w / 4000);
    }
    painter.end();
    // The grain draws on the same generator, continuing its sequence, so it too depends only on
    // the seed.
    bench::addGrain(image, random);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return out.data();
}

// Every photo through convertImage, at most three at once, each output
// written to a file as the save would; answers the total output bytes.
qint64 ours(const QList<QByteArray> &photos, zuvo::OutputFormat format, const QString &folder)
{
    // These counters are captured by reference in the callbacks, so they must outlive the event
    // loop below, which they do because the function waits for it.
    qint64 written = 0;
    int next = 0;
    int running = 0;
    int failed = 0;
    // Held in a std::function so the finished handler can call it again; once next reaches the
    // end, it returns without starting anything.
    std::function<void()> startNext = [&] {
        if (next >= photos.size())
            return;
        const int i = next++;
        ++running;
        // Each watcher lives on the heap and is deleted later from its own finished handler.
        auto *watcher = new QFutureWatcher<zuvo::ConversionResult>;
        // i is captured by value, so each file is named after its photo's index rather than the
        // current value of next.
        QObject::connect(watcher, &QFutureWatcherBase::finished, [&, watcher, i] {
            const zuvo::ConversionResult result = watcher->result();
            watcher->deleteLater();
            // A failed or empty result is only counted, and no file is written for it.
            if (result.failed || !result.bytes) {
                ++failed;
            } else {
                QFile out(QDir(folder).filePath(QStringLiteral("ours_%1.%2").arg(i).arg(zuvo::formatInfo(format).extension)));
                out.open(QIODevice::WriteOnly);
                written += out.write(*result.bytes);
            }
            // Freeing a slot and then starting the next photo keeps up to three conversions
            // running until the list runs out.
            --running;
            startNext();
        });
        watch(*watcher, zuvo::convertImageInBackground({photos[i], format, 85, 50, true}));
    };
    for (int k = 0; k < kInFlight; ++k)
        startNext();
    // Events are pumped, waiting up to 50 ms at a time, so that the finished signals reach their
    // handlers; the loop ends only when nothing is running and nothing is left.
    while (running > 0 || next < photos.size()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Any failure ends the bench with exit code 2 after all conversions finish, so a run that
    // failed is never reported as a time.
    if (failed > 0) {
        std::fprintf(stderr, "%d conversions failed\n", failed);
        std::exit(2);
    }
    return written;
}

// Unlike ours, each batch waits for all of its processes before the next batch starts; with 24
// inputs that makes 8 batches of 3, and with 25 the last batch holds 1.
qint64 peer(const QString &convert, const QStringList &inputs, const QStringList &extraArgs, const QString &extension,
            const QString &folder)
{
    qint64 written = 0;
    for (qsizetype first = 0; first < inputs.size(); first += kInFlight) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (qsizetype i = first; i < std::min(first + kInFlight, inputs.size()); ++i) {
            auto process = std::make_unique<QProcess>();
            QStringList args{inputs[i], QStringLiteral("-resize"), QStringLiteral("50%")};
            args << extraArgs << QDir(folder).filePath(QStringLiteral("peer_%1.%2").arg(i).arg(extension));
            process->start(convert, args);
            batch.push_back(std::move(process));
        }
        for (auto &process : batch) {
            // There is no timeout; a nonzero exit prints the tool's stderr and stops the bench.
            if (!process->waitForFinished(-1) || process->exitCode() != 0) {
                std::fprintf(stderr, "convert failed: %s\n", process->readAllStandardError().constData());
                std::exit(2);
            }
        }
    }
    // Output bytes are read from the files on disk after every batch has finished.
    for (qsizetype i = 0; i < inputs.size(); ++i)
        written += QFileInfo(QDir(folder).filePath(QStringLiteral("peer_%1.%2").arg(i).arg(extension))).size();
    return written;
}

// One 108 MP photo to WebP at quality 90, ours and cwebp's, each timed once.
void largePhotoToWebp(const QString &folder)
{
    // Without cwebp on the PATH only this comparison is skipped; the earlier results have already
    // been printed.
    const QString cwebp = QStandardPaths::findExecutable(QStringLiteral("cwebp"));
    if (cwebp.isEmpty()) {
        std::printf("108 MP photo to WebP q90: skipped, no cwebp (Debian's webp)\n");
        return;
    }
    // Seed 99 at 12000 x 9000 gives 108 MP; ours converts the bytes in memory, while cwebp reads
    // the copy written here.
    const QByteArray jpeg = photo(99, {12000, 9000});
    const QString input = QDir(folder).filePath(QStringLiteral("large.jpg"));
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(jpeg);
    file.close();
    qint64 ourBytes = 0;
    const double oursMs = bench::medianMs(1, [&] {
        const zuvo::ConversionResult result =
            zuvo::convertImageInBackground({jpeg, zuvo::OutputFormat::webp, 90, 100, false}).result();
        // The extension check means that an output in any format other than WebP counts as a
        // failure.
        if (result.failed || !result.bytes || result.extension != QLatin1String("webp")) {
            std::fprintf(stderr, "108 MP to WebP failed\n");
            std::exit(2);
        }
        ourBytes = result.bytes->size();
    });
    const QString output = QDir(folder).filePath(QStringLiteral("large.webp"));
    const double peerMs = bench::medianMs(1, [&] {
        bench::runTool(cwebp, {QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("90"), input,
                               QStringLiteral("-o"), output});
    });
    std::printf("108 MP photo, %.1f MB of JPEG\n", jpeg.size() / 1e6);
    bench::report("108 MP photo to WebP q90", oursMs, "cwebp", peerMs);
    std::printf("    output: ours %.1f MB, cwebp %.1f MB\n", ourBytes / 1e6, QFileInfo(output).size() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zuvo::useImageAllocationLimit();
    // A non-numeric argument parses as 0, which leaves no photos to convert.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 24;
    const QString convert = bench::convertProgram();
    QTemporaryDir dir;
    QList<QByteArray> photos;
    QStringList inputs;
    // Each photo is kept in memory for ours and written as in_i.jpg for convert, so both sides
    // start from the same bytes.
    for (int i = 0; i < count; ++i) {
        photos << photo(i + 1);
        const QString path = dir.filePath(QStringLiteral("in_%1.jpg").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(photos.last());
        inputs << path;
    }
    std::printf("%d photos of 4000 x 3000, %.1f MB of JPEG; 3 in flight on each side (%d cores)\n", count,
                std::accumulate(photos.begin(), photos.end(), qint64(0), [](qint64 s, const QByteArray &b) { return s + b.size(); }) / 1e6,
                QThread::idealThreadCount());

    struct Step {
        const char *what;
        zuvo::OutputFormat format;
        QStringList peerArgs;
        QString extension;
    };
    // Only the JPEG step passes extra arguments to convert; PNG uses its defaults.
    const Step steps[] = {{"24 photos at 50 % to PNG", zuvo::OutputFormat::png, {}, QStringLiteral("png")},
                          {"24 photos at 50 % to JPEG q85", zuvo::OutputFormat::jpg,
                           {QStringLiteral("-quality"), QStringLiteral("85")}, QStringLiteral("jpg")}};
    for (const Step &step : steps) {
        qint64 ourBytes = 0;
        qint64 peerBytes = 0;
        // Both sides write into the same folder, and the ours_ and peer_ prefixes keep their files
        // apart.
        const double oursMs = bench::medianMs(1, [&] { ourBytes = ours(photos, step.format, dir.path()); });
        const double peerMs = bench::medianMs(1, [&] { peerBytes = peer(convert, inputs, step.peerArgs, step.extension, dir.path()); });
        bench::report(step.what, oursMs, "convert", peerMs);
        std::printf("    output: ours %.1f MB, convert %.1f MB\n", ourBytes / 1e6, peerBytes / 1e6);
    }
    largePhotoToWebp(dir.path());
    return 0;
}
