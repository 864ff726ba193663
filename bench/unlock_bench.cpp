// Unlocking real manuals, as they come and encrypted with AES-256 by qpdf:
// the size of our copy and the time it takes, against `qpdf --decrypt` on the
// same file. The goal is a copy within 5 % of qpdf's size.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/unlocking.h"
#include "pdf/enginecontext.h"

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList inputs;
    // Each argument is an input path; without arguments, the fixed manuals are used, skipping any
    // for which bench::debianManual returns an empty path.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            inputs << QString::fromLocal8Bit(argv[i]);
    } else {
        for (const char *manual : {"valgrind/valgrind_manual.pdf", "nettle-dev/nettle.pdf", "gnucobol3/gnucobol.pdf",
                                   "libtasn1-doc/libtasn1.pdf", "shared-mime-info/shared-mime-info-spec.pdf"}) {
            const QString path = bench::debianManual(dir.path(), QString::fromLatin1(manual));
            if (!path.isEmpty())
                inputs << path;
        }
    }
    // One engine context, taken for the main thread, serves every unlock below.
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    // Every qpdf --decrypt run overwrites this one file, so its size is that of the last run.
    const QString peerOut = dir.filePath(QStringLiteral("peer.pdf"));
    double worstSize = 0;
    for (const QString &input : inputs) {
        // The copy is named "aes-" plus the input's file name, with user password "u", owner
        // password "o" and a 256-bit key.
        const QString encrypted = dir.filePath(QStringLiteral("aes-") + QFileInfo(input).fileName());
        bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"),
                                               QStringLiteral("256"), QStringLiteral("--"), input, encrypted});
        // Each manual runs twice: as it came with an empty password, then its encrypted copy with
        // the user password "u".
        for (const auto &[path, password] : {std::pair{input, QString()}, std::pair{encrypted, QStringLiteral("u")}}) {
            const zuvo::PdfSource source{QFileInfo(path).fileName(), bench::readAll(path)};
            QByteArray ours;
            const double oursMs =
                bench::medianMs(3, [&] { ours = zuvo::unlockPdf(context, source, password); });
            const double peerMs = bench::medianMs(3, [&] {
                bench::runTool(QStringLiteral("qpdf"),
                               {QStringLiteral("--decrypt"), QStringLiteral("--password=") + password, path, peerOut});
            });
            const qint64 peerSize = QFileInfo(peerOut).size();
            // Above 1 means our copy is larger: 1.04 MB against qpdf's 1.00 MB gives 1.040, inside
            // the 1.05 goal.
            const double sizeRatio = double(ours.size()) / double(peerSize);
            // Starting at 0, the first ratio replaces it; only the largest across all files is
            // printed at the end.
            worstSize = std::max(worstSize, sizeRatio);
            std::printf("%s (%.2f MB in)\n", qPrintable(source.name), source.bytes.size() / 1e6);
            std::printf("  size: ours %.3f MB, qpdf --decrypt %.3f MB, ratio %.3f\n", ours.size() / 1e6,
                        peerSize / 1e6, sizeRatio);
            bench::report("  unlock", oursMs, "qpdf", peerMs);
        }
    }
    std::printf("largest size ratio %.3f (goal: at most 1.05); peak memory %.1f MiB\n", worstSize,
                bench::peakRssMb());
    return 0;
}
