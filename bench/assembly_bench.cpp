// Merge, split and rearrangement against qpdf, on real documents.
//
// Inputs: the PDF manuals Debian ships under /usr/share/doc, topped up to 20
// with PDFs that Qt's own PDF writer makes from Debian's HTML manuals under
// /usr/share/doc (real text in embedded fonts, several pages each), and where
// those are too few, text documents our own writer makes.

#include "benchmemory.h"
#include "benchsupport.h"
#include "benchtextpdf.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "pdf/enginecontext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr int kInputs = 20;
constexpr int kRepeats = 5;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QFileInfoList docFiles(const QString &pattern, qint64 minSize, qint64 maxSize)
{
    QFileInfoList found;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {pattern}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink() && info.size() >= minSize && info.size() <= maxSize)
            found.append(info);
    }
    std::sort(found.begin(), found.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.size() > b.size(); });
    return found;
}

// How far this process's resident memory rises above where it stood while
// `work` runs, in kB: the peak is reset first (Linux clear_refs 5).
// glibc-specific, as the bench machines are.
long peakGrowthKb(const std::function<void()> &work)
{
    bench::resetPeakRss();
    malloc_trim(0); // what earlier work freed does not count as room
    const long before = bench::statusKb("VmRSS");
    work();
    return bench::statusKb("VmHWM") - before;
}

// A peer tool's own peak resident memory in kB, from its process's usage.
long toolPeakKb(const QString &program, const QStringList &args)
{
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program.toStdString());
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        throw std::runtime_error(program.toStdString() + " failed");
    return usage.ru_maxrss;
}

struct Inputs {
    QStringList paths;
    QList<int> counts; // pages of each
    int shipped = 0;
    int pages = 0;
};

Inputs makeInputs(const QString &dir)
{
    zuvo::pdf::EngineContext &context = zuvo::pdf::EngineContext::forThisThread();
    Inputs inputs;
    auto add = [&](const QString &path) {
        const int pages = zuvo::readPageCount(context, {path, readFile(path)});
        if (pages < 2)
            return false;
        inputs.paths.append(path);
        inputs.counts.append(pages);
        inputs.pages += pages;
        return true;
    };
    for (const QFileInfo &pdf : docFiles(QStringLiteral("*.pdf"), 10'000, 50'000'000)) {
        if (inputs.paths.size() < kInputs && add(pdf.filePath()))
            ++inputs.shipped;
    }
    for (const QFileInfo &html : docFiles(QStringLiteral("*.html"), 20'000, 300'000)) {
        if (inputs.paths.size() >= kInputs)
            break;
        const QString path = dir + QStringLiteral("/input-%1.pdf").arg(inputs.paths.size() + 1);
        {
            QTextDocument document;
            document.setHtml(QString::fromUtf8(readFile(html.filePath())));
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            document.print(&writer);
        }
        if (!add(path))
            QFile::remove(path);
    }
    // A machine with few manuals: text documents of our own writer fill up.
    while (inputs.paths.size() < kInputs) {
        const QString path = dir + QStringLiteral("/input-%1.pdf").arg(inputs.paths.size() + 1);
        writeFile(path, bench::textPdf(4 + int(inputs.paths.size()) % 9));
        add(path);
    }
    return inputs;
}

// The inputs, made once for every benchmark of the run (writing them takes
// a while).
const Inputs &sharedInputs()
{
    static QTemporaryDir dir;
    static const Inputs inputs = makeInputs(dir.path());
    return inputs;
}

void mergeAndSplit()
{
    QTemporaryDir dir;
    const Inputs &inputs = sharedInputs();
    std::printf("inputs: %d PDFs, %d pages (%d shipped by Debian, %d written by Qt from Debian's "
                "HTML manuals)\n",
                int(inputs.paths.size()), inputs.pages, inputs.shipped,
                int(inputs.paths.size()) - inputs.shipped);

    zuvo::pdf::EngineContext &context = zuvo::pdf::EngineContext::forThisThread();
    const QString ourMerge = dir.filePath(QStringLiteral("ours-merged.pdf"));
    const QString peerMerge = dir.filePath(QStringLiteral("qpdf-merged.pdf"));

    // Both read the files and write the result to disk.
    const double ours = bench::bestMs(kRepeats, [&] {
        QList<zuvo::PdfSource> sources;
        for (const QString &path : inputs.paths)
            sources.append({QFileInfo(path).fileName(), readFile(path)});
        writeFile(ourMerge, zuvo::mergePdfs(context, sources).bytes);
    });
    const double peer = bench::bestMs(kRepeats, [&] {
        bench::runTool(QStringLiteral("qpdf"), QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")}
                                                   + inputs.paths
                                                   + QStringList{QStringLiteral("--"), peerMerge});
    });
    bench::report("merge 20 PDFs", ours, "qpdf --empty --pages", peer);

    // Split the merged document (as qpdf wrote it) into single pages.
    const QString splitDir = dir.filePath(QStringLiteral("split"));
    QDir().mkpath(splitDir);
    const zuvo::PdfSource merged{QStringLiteral("merged.pdf"), readFile(peerMerge)};
    const int pages = zuvo::readPageCount(context, merged);
    QList<QList<int>> groups;
    for (int page = 1; page <= pages; ++page)
        groups.append(QList<int>{page});
    // As the split screen does: each output to its file as soon as it is made.
    const auto split = [&] {
        const zuvo::PdfSource source{merged.name, readFile(peerMerge)};
        zuvo::extractPageGroups(context, source, groups, [&](qsizetype i, const QByteArray &part) {
            writeFile(splitDir + QStringLiteral("/ours-%1.pdf").arg(i + 1), part);
        });
    };
    const QStringList qpdfSplit{QStringLiteral("--split-pages"), peerMerge, splitDir + QStringLiteral("/qpdf-%d.pdf")};
    const double oursSplit = bench::bestMs(kRepeats, split);
    const double peerSplit = bench::bestMs(kRepeats, [&] { bench::runTool(QStringLiteral("qpdf"), qpdfSplit); });
    char what[64];
    std::snprintf(what, sizeof what, "split %d pages into single pages", pages);
    bench::report(what, oursSplit, "qpdf --split-pages", peerSplit);

    // Peak memory: ours as the growth of this process, qpdf as its own process.
    const long oursPeak = peakGrowthKb(split);
    const long heldPeak = peakGrowthKb([&] {
        const zuvo::PdfSource source{merged.name, readFile(peerMerge)};
        const QList<QByteArray> parts = zuvo::extractPageGroups(context, source, groups);
        for (qsizetype i = 0; i < parts.size(); ++i)
            writeFile(splitDir + QStringLiteral("/ours-%1.pdf").arg(i + 1), parts[i]);
    });
    const long peerPeak = toolPeakKb(QStringLiteral("qpdf"), qpdfSplit);
    std::printf("split peak memory: ours %.1f MB (all outputs held: %.1f MB), qpdf %.1f MB, ratio %.2f\n",
                oursPeak / 1024.0, heldPeak / 1024.0, peerPeak / 1024.0, double(oursPeak) / double(peerPeak));

    std::printf("merged size: ours %lld bytes, qpdf %lld bytes\n",
                static_cast<long long>(QFileInfo(ourMerge).size()),
                static_cast<long long>(QFileInfo(peerMerge).size()));
    // The figures count only if our outputs are sound.
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ourMerge});
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), splitDir + QStringLiteral("/ours-1.pdf")});
    if (zuvo::readPageCount(context, {ourMerge, readFile(ourMerge)}) != inputs.pages)
        throw std::runtime_error("our merge lost pages");
    if (qEnvironmentVariableIsSet("ZUVO_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    }
}

const bench::Registration registration("assembly: merge and split vs qpdf", mergeAndSplit);

// Merge and split at 1,000 and 5,000 pages: the inputs above taken again and
// again until the output has that many pages; then its first 1,000 pages
// split into parts of ten (qpdf takes a minute to split 5,000). Each merged
// page and each split part should cost the same at both sizes.
void mergeAndSplitAtScale()
{
    QTemporaryDir dir;
    const Inputs &inputs = sharedInputs();
    zuvo::pdf::EngineContext &context = zuvo::pdf::EngineContext::forThisThread();
    double perPage[2][4] = {}; // size, then ours/peer merge, ours/peer split
    const int sizes[2] = {1000, 5000};
    for (int s = 0; s < 2; ++s) {
        QStringList paths;
        int pages = 0;
        for (qsizetype i = 0; pages < sizes[s]; i = (i + 1) % inputs.paths.size()) {
            paths.append(inputs.paths[i]);
            pages += inputs.counts[i];
        }
        const QString ourMerge = dir.filePath(QStringLiteral("ours-%1.pdf").arg(pages));
        const QString peerMerge = dir.filePath(QStringLiteral("qpdf-%1.pdf").arg(pages));
        const double ours = bench::bestMs(2, [&] {
            QList<zuvo::PdfSource> sources;
            for (const QString &path : paths)
                sources.append({QFileInfo(path).fileName(), readFile(path)});
            writeFile(ourMerge, zuvo::mergePdfs(context, sources).bytes);
        });
        const double peer = bench::bestMs(2, [&] {
            bench::runTool(QStringLiteral("qpdf"), QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")}
                                                       + paths + QStringList{QStringLiteral("--"), peerMerge});
        });
        char what[64];
        std::snprintf(what, sizeof what, "merge to %d pages", pages);
        bench::report(what, ours, "qpdf --empty --pages", peer);

        const QString splitDir = dir.filePath(QStringLiteral("split-%1").arg(pages));
        QDir().mkpath(splitDir);
        QList<QList<int>> groups;
        const int splitPages = std::min(pages, 1000);
        for (int first = 1; first <= splitPages; first += 10) {
            groups.append(QList<int>{});
            for (int page = first; page <= std::min(splitPages, first + 9); ++page)
                groups.last().append(page);
        }
        const double oursSplit = bench::bestMs(1, [&] {
            const zuvo::PdfSource source{QStringLiteral("merged.pdf"), readFile(peerMerge)};
            zuvo::extractPageGroups(context, source, groups, [&](qsizetype i, const QByteArray &part) {
                writeFile(splitDir + QStringLiteral("/ours-%1.pdf").arg(i + 1), part);
            });
        });
        const double peerSplit = bench::bestMs(1, [&] {
            bench::runTool(QStringLiteral("qpdf"),
                           {peerMerge, QStringLiteral("--pages"), QStringLiteral("."),
                            QStringLiteral("1-%1").arg(splitPages), QStringLiteral("--"),
                            QStringLiteral("--split-pages=10"), splitDir + QStringLiteral("/qpdf-%d.pdf")});
        });
        std::snprintf(what, sizeof what, "split 1-%d of %d into 10-page parts", splitPages, pages);
        bench::report(what, oursSplit, "qpdf --split-pages=10", peerSplit);

        // qpdf checks the large merge for a minute (its own for most of one):
        // the smaller one, made the same way, is checked whole.
        if (s == 0)
            bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ourMerge});
        bench::runTool(QStringLiteral("qpdf"),
                       {QStringLiteral("--check"), splitDir + QStringLiteral("/ours-%1.pdf").arg(groups.size())});
        if (zuvo::readPageCount(context, {ourMerge, readFile(ourMerge)}) != pages)
            throw std::runtime_error("our merge lost pages");
        const double values[4] = {ours / pages, peer / pages, oursSplit / splitPages, peerSplit / splitPages};
        for (int k = 0; k < 4; ++k)
            perPage[s][k] = values[k];
        QDir(splitDir).removeRecursively();
    }
    std::printf("time per page, 5000 against 1000 pages: merge ours x%.2f, qpdf x%.2f; split ours x%.2f, qpdf x%.2f "
                "(1.00 = linear)\n",
                perPage[1][0] / perPage[0][0], perPage[1][1] / perPage[0][1], perPage[1][2] / perPage[0][2],
                perPage[1][3] / perPage[0][3]);

    // A file merged with itself: its pages share their resources.
    const QString self = inputs.paths.first();
    const QString ourSelf = dir.filePath(QStringLiteral("ours-self.pdf"));
    const QString peerSelf = dir.filePath(QStringLiteral("qpdf-self.pdf"));
    const zuvo::PdfSource source{QFileInfo(self).fileName(), readFile(self)};
    writeFile(ourSelf, zuvo::mergePdfs(context, {source, source}).bytes);
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), QStringLiteral("--pages"), self, self,
                                            QStringLiteral("--"), peerSelf});
    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ourSelf});
    std::printf("a file merged with itself: ours %lld bytes, qpdf %lld bytes, ratio %.2f\n",
                static_cast<long long>(QFileInfo(ourSelf).size()), static_cast<long long>(QFileInfo(peerSelf).size()),
                double(QFileInfo(ourSelf).size()) / double(QFileInfo(peerSelf).size()));
}

const bench::Registration scaleRegistration("assembly: merge and split at 1000 and 5000 pages", mergeAndSplitAtScale);

// The page rearrangement behind the reverse, rotate, delete and organize
// tools: a long real manual reversed, every odd output page turned a quarter.
void reverseAndTurn()
{
    const QString manual = QStringLiteral("/usr/share/doc/valgrind/valgrind_manual.pdf.gz");
    if (!QFile::exists(manual)) {
        std::printf("skipped: %s is not installed (the valgrind package ships it)\n", qPrintable(manual));
        return;
    }
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("manual.pdf"));
    {
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), manual});
        if (!gunzip.waitForFinished(-1) || gunzip.exitCode() != 0)
            throw std::runtime_error("cannot unpack " + manual.toStdString() + " (is valgrind installed?)");
        writeFile(input, gunzip.readAllStandardOutput());
    }
    zuvo::pdf::EngineContext &context = zuvo::pdf::EngineContext::forThisThread();
    const int pages = zuvo::readPageCount(context, {QStringLiteral("manual.pdf"), readFile(input)});
    QList<zuvo::PageEdit> edits;
    for (int i = 1; i <= pages; ++i)
        edits.append({pages + 1 - i, i % 2 == 1 ? 1 : 0});

    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString peer = dir.filePath(QStringLiteral("qpdf.pdf"));
    // Both read the file and write the result to disk.
    const double oursMs = bench::bestMs(kRepeats, [&] {
        writeFile(ours, zuvo::rearrangePdf(context, {QStringLiteral("manual.pdf"), readFile(input)}, edits));
    });
    const double peerMs = bench::bestMs(kRepeats, [&] {
        bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), QStringLiteral("--pages"), input,
                                                QStringLiteral("z-1"), QStringLiteral("--"),
                                                QStringLiteral("--rotate=+90:1-z:odd"), peer});
    });
    char what[64];
    std::snprintf(what, sizeof what, "reverse %d pages, odd ones turned", pages);
    bench::report(what, oursMs, "qpdf --empty --pages", peerMs);

    bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ours});
    if (zuvo::readPageCount(context, {ours, readFile(ours)}) != pages)
        throw std::runtime_error("our rearrangement lost pages");
}

const bench::Registration reverseRegistration("assembly: reverse and turn vs qpdf", reverseAndTurn);

} // namespace
