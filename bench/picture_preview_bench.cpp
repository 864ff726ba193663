// The converter row's 220-pixel preview of the pictures whose cheapest read
// the gate takes, in this process: the median time of 5 decodes and the peak
// resident memory above what the process held before (VmHWM), each read
// alternated with its comparison in one run. A 24 MP and a 48 MP progressive
// JPEG at 4:2:0 at the default budget (from their DC scans) against the
// exact read of the same size (every scan decoded: what the default budget
// took while the DC scans were kept for previews over the share); a 12 MP
// YCbCr JPEG TIFF in one strip (as `tiffcp -c jpeg -r 3000` makes it) and an
// 8000² one; a 3000 x 65535 TIFF of 65,535 one-row JPEG strips against its
// plain-JPEG twin. ImageMagick (`convert <file>[0] -thumbnail 220x220
// null:`, its peak from /usr/bin/time) reads the same files. Goals: the 24 MP
// preview within twice its DC read's time and under 10 MB above the
// baseline; the 12 MP TIFF's under 10 MB; the many-strip TIFF refused or read
// within 3 s.
#include "benchutil.h"

#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "support/hostilepictures.h"
#include "support/imagefixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Read {
    double ms = 0;
    double aboveMb = 0;
    QString result;
};

Read readAt(const QByteArray &bytes, zuvo::ImageTarget target)
{
    Read read;
    const double before = bench::statusKb("VmRSS") / 1024.0;
    bench::resetPeakRss();
    read.ms = bench::medianMs(5, [&] {
        QString whyNot;
        const std::optional<QImage> image = zuvo::decodeImage(bytes, target, &whyNot);
        read.result = image ? QStringLiteral("%1x%2").arg(image->width()).arg(image->height())
                            : QStringLiteral("refused: ") + whyNot;
    });
    read.aboveMb = bench::peakRssMb() - before;
    return read;
}

Read peerRead(const QByteArray &bytes, const QTemporaryDir &dir, const char *name)
{
    const QString file = dir.filePath(QString::fromLatin1(name));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        std::exit(2);
    out.close();
    Read read;
    read.ms = bench::medianMs(1, [&] {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/time"),
                      {QStringLiteral("-f"), QStringLiteral("peak %M"), bench::convertProgram(), file + "[0]",
                       QStringLiteral("-thumbnail"), QStringLiteral("220x220"), QStringLiteral("null:")});
        process.waitForFinished(-1);
        const QByteArray err = process.readAllStandardError();
        const qsizetype peak = err.lastIndexOf("peak ");
        read.aboveMb = peak >= 0 ? err.mid(peak + 5).trimmed().toDouble() / 1024 : 0;
        read.result = process.exitCode() == 0 ? QStringLiteral("read") : QStringLiteral("refused");
    });
    QFile::remove(file);
    return read;
}

void print(const char *what, const Read &read)
{
    std::printf("  %-44s %9.1f ms %8.1f MB  %s\n", what, read.ms, read.aboveMb, qPrintable(read.result));
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const bool peer = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QTemporaryDir dir;
    const zuvo::ImageTarget row = zuvo::ImageTarget::width(220).asPreview();
    const zuvo::ImageTarget exactRow = zuvo::ImageTarget::width(220);
    using zuvo::test::PhotoJpegCoding;
    const struct {
        const char *name;
        QByteArray bytes;
        bool progressive;
    } pictures[] = {
        {"24 MP progressive JPEG", zuvo::test::photoJpeg({6000, 4000}, PhotoJpegCoding{.progressive = true}), true},
        {"48 MP progressive JPEG", zuvo::test::photoJpeg({8000, 6000}, PhotoJpegCoding{.progressive = true}), true},
        {"12 MP JPEG TIFF, one strip", fixtures::tiffJpegSharedPieces({4000, 3000}, {4000, 3000}, false, 1), false},
        {"8000² JPEG TIFF, one strip", fixtures::tiffJpegSharedPieces({8000, 8000}, {8000, 8000}, false, 1), false},
        {"TIFF of 65,535 one-row JPEG strips", fixtures::tiffJpegSharedPieces({3000, 65535}, {3000, 1}, false, 1),
         false},
        {"its plain twin, a 3000 x 65500 JPEG (its tallest)", zuvo::test::photoJpeg({3000, 65500}), false},
    };
    std::printf("picture budget %lld MB\n", static_cast<long long>(zuvo::ImageMemoryBudget::process().capacity() >> 20));
    for (const auto &picture : pictures) {
        std::printf("%s (%lld bytes)\n", picture.name, static_cast<long long>(picture.bytes.size()));
        const Read ours = readAt(picture.bytes, row);
        print("ours, the row's preview", ours);
        if (picture.progressive) {
            const Read exact = readAt(picture.bytes, exactRow);
            print("the exact read of the same size", exact);
            std::printf("  ratio to the exact read %.2f\n", ours.ms / exact.ms);
        }
        if (peer) {
            const Read magick = peerRead(picture.bytes, dir, picture.progressive ? "picture.jpg" : "picture.tif");
            print("ImageMagick -thumbnail (its whole peak)", magick);
            std::printf("  ratio to ImageMagick %.2f\n", ours.ms / magick.ms);
        }
    }
    return 0;
}
