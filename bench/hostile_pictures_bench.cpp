// Small hostile pictures, each a few bytes to 75 KB whose header states far
// more pixels than its data holds: a GIF screen padded with a comment,
// run-length BMPs that end at once, JPEGs with an empty or short scan, a
// progressive JPEG of empty scans, an animated WebP with a huge canvas. Each
// is opened on the converter's add path and on the image tools' open path,
// each time in a process of its own (zuvo_picture_open), against ImageMagick
// (`convert <file> -thumbnail 220x220 null:`, its peak from /usr/bin/time).
// Then real pictures of those formats, which must still open. Prints the
// time and the peak memory of each (goal for the hostile ones: under 2 s and
// 300 MB) and the ratio of the times to the peer's. `--before
// <zuvo_picture_open>` measures another build's driver in the same run.
#include "benchutil.h"

#include "support/hostilefixtures.h"
#include "support/imagefixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Cost {
    double ms = 0;
    double peakMb = 0;
    QByteArray result;
};

// One open by a driver: its wall time from the outside, its own peak.
Cost openWith(const QString &driver, const char *path, const QString &file)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(driver, {QString::fromLatin1(path), file});
    process.waitForFinished(-1);
    Cost cost;
    cost.ms = double(timer.nsecsElapsed()) / 1e6;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || fields.size() != 3) {
        cost.result = "failed (" + QByteArray::number(process.exitCode()) + ")";
        return cost;
    }
    cost.peakMb = fields[1].toDouble();
    cost.result = fields[2];
    return cost;
}

// ImageMagick making the same thumbnail; its peak from /usr/bin/time, when installed.
Cost openWithPeer(const QString &file)
{
    const bool timed = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QProcess process;
    QStringList args{file, QStringLiteral("-thumbnail"), QStringLiteral("220x220"), QStringLiteral("null:")};
    if (timed)
        args = QStringList{QStringLiteral("-f"), QStringLiteral("peak %M"), bench::convertProgram()} + args;
    QElapsedTimer timer;
    timer.start();
    process.start(timed ? QStringLiteral("/usr/bin/time") : bench::convertProgram(), args);
    process.waitForFinished(-1);
    Cost cost;
    cost.ms = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray err = process.readAllStandardError();
    const qsizetype peak = err.lastIndexOf("peak ");
    if (peak >= 0)
        cost.peakMb = err.mid(peak + 5).trimmed().toDouble() / 1024;
    cost.result = process.exitCode() == 0 ? "read" : "refused";
    return cost;
}

void print(const char *who, const Cost &cost, bool hostile)
{
    std::printf("    %-26s %8.0f ms %7.1f MB  %s%s\n", who, cost.ms, cost.peakMb, cost.result.constData(),
                hostile && (cost.ms > 2000 || cost.peakMb > 300) ? "  OVER THE GOAL" : "");
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const QString ours = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvo_picture_open");
    QString before;
    if (argc == 3 && qstrcmp(argv[1], "--before") == 0)
        before = QString::fromLocal8Bit(argv[2]);
    if (!QFileInfo::exists(ours))
        bench::skip(QStringLiteral("no zuvo_picture_open beside this bench"));

    const struct {
        const char *name;
        QByteArray bytes;
        bool hostile = true;
    } classes[] = {
        {"GIF 14142^2 screen, 1x1 frame, comment to 75 KB", fixtures::gifPaddedScreen({14142, 14142}, 75'000)},
        {"RLE8 BMP 16383 x 12207 ending at once", zuvo::test::runLengthBmp({16383, 12207}, 8, false)},
        {"RLE4 BMP 16383 x 12207 ending at once", zuvo::test::runLengthBmp({16383, 12207}, 4, false)},
        {"JPEG 14000^2, empty scan and its end", zuvo::test::greyJpeg({14000, 14000}, false, 0)},
        {"JPEG 14000^2, a scan of 1 KB", zuvo::test::greyJpeg({14000, 14000}, false, 1000)},
        {"progressive JPEG 14000^2, empty scans", zuvo::test::greyJpeg({14000, 14000}, true, 0)},
        {"animated WebP 14142^2 canvas, one 9x9 frame", fixtures::webpLargeCanvas({14142, 14142})},
        // Real pictures of the same formats, coded as tightly as they can be,
        // which must still open: the preview decodes a JPEG at its size.
        {"real: JPEG photo of 100 MP", zuvo::test::greyJpeg({10000, 10000}), false},
        {"real: PNG scan of 60 MP", zuvo::test::flatPng({10000, 6000}, Qt::red), false},
        {"real: RLE8 BMP of 4096^2", zuvo::test::runLengthBmp({4096, 4096}, 8), false},
    };
    QTemporaryDir work;
    for (const auto &c : classes) {
        const QString file = work.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))
                                               .remove(QLatin1Char('^')).remove(QLatin1Char(',')).remove(QLatin1Char(':')));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(c.bytes) != c.bytes.size())
            return 2;
        out.close();
        std::printf("%s (%lld bytes)\n", c.name, qint64(c.bytes.size()));
        const Cost peer = openWithPeer(file);
        for (const char *path : {"converter", "tool"}) {
            if (!before.isEmpty())
                print(qPrintable(QStringLiteral("before, %1").arg(QLatin1String(path))), openWith(before, path, file),
                      c.hostile);
            const Cost cost = openWith(ours, path, file);
            print(qPrintable(QStringLiteral("ours, %1").arg(QLatin1String(path))), cost, c.hostile);
            std::printf("    %-26s ratio to the peer's time %.2f\n", "", cost.ms / peer.ms);
        }
        print("convert -thumbnail", peer, false);
    }
    return 0;
}
