// Full text extraction of one real multi-page PDF: readAllText against the
// pdftotext tool on the same file, in one run, printing the ratio.
//
//   zuvo_text_bench [file.pdf] [rounds]
//
// Without a file it uses the Valgrind manual that Debian's valgrind package
// installs (397 pages, gzip-compressed under /usr/share/doc).

#include "benchutil.h"
#include "concurrency/freememory.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginecontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char *kDefaultInput = "/usr/share/doc/valgrind/valgrind_manual.pdf.gz";

// An input ending in .gz is unpacked through the gzip tool, and any other path is read whole. A
// gzip failure, a nonzero gzip exit or an unopenable file all yield an empty array, which main
// treats as unreadable.
QByteArray readInput(const QString &path)
{
    if (path.endsWith(QLatin1String(".gz"))) {
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        if (!gunzip.waitForFinished(-1) || gunzip.exitCode() != 0)
            return {};
        return gunzip.readAllStandardOutput();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The median of `rounds` timed runs, in milliseconds.
double medianMs(int rounds, const std::function<void()> &run)
{
    run(); // warm caches and the engine's font loading
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Index size / 2 is the middle of an odd count (the third of five); with an even count it is
    // the upper of the two middle times.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString input = args.size() > 1 ? args[1] : QString::fromLatin1(kDefaultInput);
    // toInt gives 0 for a non-number, so the max keeps at least one round and medianMs never
    // indexes an empty vector.
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;

    const QByteArray bytes = readInput(input);
    if (bytes.isEmpty()) {
        // Only an unreadable explicit file is an error; a missing default input goes to
        // bench::skip instead.
        if (args.size() > 1) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        bench::skip(input + QStringLiteral(" is not installed (the valgrind package ships it)"));
    }
    // pdftotext needs a file on disk, and a gzipped input has none, so the unpacked bytes are
    // written to a temporary input.pdf first.
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("input.pdf"));
    const QString txtPath = dir.filePath(QStringLiteral("output.txt"));
    QFile pdfFile(pdfPath);
    if (!pdfFile.open(QIODevice::WriteOnly) || pdfFile.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfPath));
        return 1;
    }
    pdfFile.close();

    // readAllText works on the bytes already in memory, while the tool reads the temporary file
    // and pays its own process start.
    const zuvo::PdfSource source{QStringLiteral("input.pdf"), bytes};
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    int pages = 0;
    qsizetype characters = 0;
    const double ours = medianMs(rounds, [&] {
        // The page count printed is the second argument of the callback's last call.
        const QString text = zuvo::readAllText(context, source, [&](int, int count) { pages = count; });
        characters = text.size();
    });

    // The flag is ORed over the warm-up and every round, so one failed run fails the whole bench.
    bool toolFailed = false;
    const double peer = medianMs(rounds, [&] {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {pdfPath, txtPath});
        toolFailed |= !tool.waitForFinished(-1) || tool.exitCode() != 0;
    });
    if (toolFailed) {
        std::fprintf(stderr, "pdftotext failed\n");
        return 1;
    }

    std::printf("input      %s (%d pages, %lld bytes)\n", qPrintable(input), pages,
                static_cast<long long>(bytes.size()));
    std::printf("readAllText %8.1f ms  (%lld characters)\n", ours, static_cast<long long>(characters));
    // The text size comes from the output file of the last pdftotext run.
    std::printf("pdftotext   %8.1f ms  (%lld bytes of text)\n", peer,
                static_cast<long long>(QFile(txtPath).size()));
    // A ratio below 1 means readAllText was faster.
    std::printf("ratio       %8.2f  (ours / pdftotext, median of %d rounds)\n", ours / peer, rounds);
    return 0;
}
