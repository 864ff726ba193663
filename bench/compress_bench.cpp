// Compression at its three levels against Ghostscript's pdfwrite with the
// /ebook settings, on the Valgrind manual (text pages, which we keep) and on a
// photo-heavy file made here (pages we replace); all output sizes printed.
// Then removing a password against `qpdf --decrypt` on a copy qpdf encrypted.
#include "benchphotos.h"
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/compression.h"
#include "concurrency/workerpool.h"
#include "core/deviceprofile.h"
#include "pdf/enginecontext.h"
#include "pdf/outputdocument.h"
#include "features/pdf_tools/domain/unlocking.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The default input when none is named; main unpacks it with gunzip because it ends in .gz.
const char *kManual = "/usr/share/doc/valgrind/valgrind_manual.pdf.gz";

// The whole decompressed file is held in memory. On failure the program exits with 2 instead of
// throwing, so nothing after it runs.
QByteArray gunzip(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return process.readAllStandardOutput();
}

// A photo-like picture: soft gradients, shapes and grain, saved at quality 95.
QByteArray photo(int seed)
{
    // Each seed gives the same picture on every run, since the colours, shapes and grain all come
    // from it.
    QImage image(1800, 2400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1800, 2400);
    // The hue steps by 47 degrees per seed: seed 2 runs from hue 94 to hue 244.
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 150) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(seed);
    // Sixty translucent ellipses (alpha 140) with radii of 40 to 339 pixels, drawn before the
    // grain so that the grain covers them too.
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 80 + random.bounded(170), 140));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(1800), random.bounded(2400)), 40 + random.bounded(300),
                            40 + random.bounded(300));
    }
    painter.end();
    bench::addGrain(image, random);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(95);
    writer.write(image);
    return out.data();
}

QByteArray photoPdf(zuvo::pdf::EngineContext &context, int pages)
{
    auto document = zuvo::pdf::OutputDocument::create(context, QStringLiteral("photos.pdf"));
    // Seeds start at 1, so each of the pages gets a different picture.
    for (int page = 0; page < pages; ++page)
        document.appendJpegPage(photo(page + 1), QSizeF(595.28, 793.7));
    return document.save();
}

// The peak resident memory, in MiB, of this program compressing `input`
// once in a child process with `threads` page workers.
double peakOfRun(const QString &input, int quality, double scale, int threads)
{
    // Starts this same executable with --peak and four values, which is the six-argument form main
    // checks for. The child prints only its peak, so its whole stdout parses as one number.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), input, QString::number(quality), QString::number(scale),
                 QString::number(threads)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the measuring run failed: %s\n", child.readAllStandardError().constData());
        std::exit(2);
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

// The child's side of peakOfRun.
int measurePeak(char **argv)
{
    // argv[2] is the input path, argv[3] the quality, argv[4] the scale and argv[5] the worker
    // count. The worker limit is set before compression starts so that it takes effect.
    zuvo::WorkerPool::pages().setMaxThreadCount(QByteArray(argv[5]).toInt());
    const zuvo::PdfSource source{QStringLiteral("in.pdf"), bench::readAll(QString::fromLocal8Bit(argv[2]))};
    // Never cancelled and progress ignored, so one full compression is measured.
    zuvo::compressPdf(zuvo::pdf::EngineContext::forThisThread(), source, [] { return false; }, [](int, int) {},
                      QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toDouble());
    // VmHWM of this child alone, which leaves out the memory the parent used before.
    std::printf("%.1f\n", bench::peakRssMb());
    return 0;
}

// Rounded to whole kilobytes: 1536 bytes print as 2 KB.
QString kb(qint64 bytes) { return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KB"); }

void compareCompression(zuvo::pdf::EngineContext &context, const char *label, const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.pdf"));
    // Written to disk because Ghostscript and the measuring child both read the input by path.
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    const QString output = dir.filePath(QStringLiteral("gs.pdf"));
    // Ghostscript runs once per input, and its time is the one every level below is weighed
    // against.
    const double peer = bench::medianMs(3, [&] {
        bench::runTool(QStringLiteral("gs"), {QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dPDFSETTINGS=/ebook"),
                                              QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dQUIET"),
                                              QStringLiteral("-sOutputFile=") + output, input});
    });
    const qint64 peerSize = QFileInfo(output).size();
    std::printf("%s: %s in, gs /ebook %s\n", label, qPrintable(kb(bytes.size())), qPrintable(kb(peerSize)));
    const struct {
        const char *name;
        int quality;
        double scale;
    } levels[] = {{"High", 85, 2.0}, {"Balanced", 70, 1.5}, {"Max", 50, 1.0}};
    const zuvo::PdfSource source{QStringLiteral("in.pdf"), bytes};
    for (const auto &level : levels) {
        zuvo::CompressResult result;
        // result is overwritten on each of the three runs, and the last one supplies the page
        // count and size reported.
        const double ours = bench::medianMs(3, [&] {
            result = zuvo::compressPdf(context, source, [] { return false; }, [](int, int) {}, level.quality,
                                       level.scale);
        });
        const QString what = QStringLiteral("  compress %1 (%2 pages replaced) -> %3")
                                 .arg(QLatin1String(level.name))
                                 .arg(result.replacedPages)
                                 .arg(kb(result.bytes.size()));
        bench::report(qPrintable(what), ours, "gs", peer);
        // Peak memory of one run in a process of its own, on the page
        // workers the machine's budget allows and on one of them: one open
        // document, the floor the spread is weighed against.
        const int threads = zuvo::WorkerPool::pages().maxThreadCount();
        const double spread = peakOfRun(input, level.quality, level.scale, threads);
        const double oneOpen = peakOfRun(input, level.quality, level.scale, 1);
        std::printf("    peak memory %.0f MB on up to %d page workers (budget %lld MB), %.0f MB on one\n", spread,
                    threads, zuvo::DeviceProfile::current().pageWorkerBudgetBytes() / (1024 * 1024), oneOpen);
    }
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked before anything else, so that a measuring child does no work except the one
    // compression.
    if (argc == 6 && qstrcmp(argv[1], "--peak") == 0)
        return measurePeak(argv);
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    // A path given on the command line replaces the default. Only a missing default is skipped; a
    // named file that is missing makes readAll exit with 2.
    const QString manualPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromLatin1(kManual);
    if (argc <= 1 && !QFile::exists(manualPath))
        bench::skip(manualPath + QStringLiteral(" is not installed (the valgrind package ships it)"));
    const QByteArray manual =
        manualPath.endsWith(QLatin1String(".gz")) ? gunzip(manualPath) : bench::readAll(manualPath);

    compareCompression(context, "Valgrind manual", manual);
    compareCompression(context, "20 photo pages", photoPdf(context, 20));
    {
        // An encrypted manual (no open password): every object is decrypted
        // as it is read, on each worker that reads it.
        QTemporaryDir work;
        QString plainManual = bench::debianManual(work.path(), QStringLiteral("nettle-dev/nettle.pdf"));
        // Falls back to the Valgrind manual. If neither manual is installed, the path stays empty
        // and the qpdf run below exits with 2.
        if (plainManual.isEmpty())
            plainManual = bench::debianManual(work.path(), QStringLiteral("valgrind/valgrind_manual.pdf"));
        const QString encrypted = work.filePath(QStringLiteral("encrypted.pdf"));
        // An empty user password with owner password owner, so the copy opens without a password
        // but every object in it is still encrypted.
        bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                                                QStringLiteral("256"), QStringLiteral("--"), plainManual, encrypted});
        const QString label = QFileInfo(plainManual).fileName() + QStringLiteral(", AES-256");
        compareCompression(context, qPrintable(label), bench::readAll(encrypted));
    }

    // Removing a password.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    QFile file(plain);
    file.open(QIODevice::WriteOnly);
    file.write(manual);
    file.close();
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    // This copy needs the user password to open, and unlockPdf is given that password.
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user-pass"),
                                            QStringLiteral("owner-pass"), QStringLiteral("256"), QStringLiteral("--"),
                                            plain, locked});
    const zuvo::PdfSource source{QStringLiteral("locked.pdf"), bench::readAll(locked)};
    // Only the time is kept; our result stays in memory, while qpdf writes open.pdf to disk.
    const double ours = bench::medianMs(3, [&] { zuvo::unlockPdf(context, source, QStringLiteral("user-pass")); });
    const QString open = dir.filePath(QStringLiteral("open.pdf"));
    const double peer = bench::medianMs(3, [&] {
        bench::runTool(QStringLiteral("qpdf"),
                       {QStringLiteral("--password=user-pass"), QStringLiteral("--decrypt"), locked, open});
    });
    bench::report("unlock Valgrind manual (AES-256)", ours, "qpdf", peer);
    return 0;
}
