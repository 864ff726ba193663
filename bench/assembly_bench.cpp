// Merge, split and rearrangement against qpdf, on real documents.
//
// Inputs: the PDF manuals Debian ships under /usr/share/doc, topped up to 20
// with PDFs that Qt's own PDF writer makes from Debian's HTML manuals under
// /usr/share/doc (real text in embedded fonts, several pages each).

#include "benchsupport.h"

#include "documentaccess.h"
#include "pageassembly.h"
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

struct Inputs {
    QStringList paths;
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
    if (inputs.paths.size() < kInputs)
        throw std::runtime_error("not enough documents under /usr/share/doc");
    return inputs;
}

void mergeAndSplit()
{
    QTemporaryDir dir;
    const Inputs inputs = makeInputs(dir.path());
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
    const double oursSplit = bench::bestMs(kRepeats, [&] {
        const zuvo::PdfSource source{merged.name, readFile(peerMerge)};
        const QList<QByteArray> parts = zuvo::extractPageGroups(context, source, groups);
        for (qsizetype i = 0; i < parts.size(); ++i)
            writeFile(splitDir + QStringLiteral("/ours-%1.pdf").arg(i + 1), parts[i]);
    });
    const double peerSplit = bench::bestMs(kRepeats, [&] {
        bench::runTool(QStringLiteral("qpdf"), {QStringLiteral("--split-pages"), peerMerge,
                                                splitDir + QStringLiteral("/qpdf-%d.pdf")});
    });
    char what[64];
    std::snprintf(what, sizeof what, "split %d pages into single pages", pages);
    bench::report(what, oursSplit, "qpdf --split-pages", peerSplit);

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

// The page rearrangement behind the reverse, rotate, delete and organize
// tools: a long real manual reversed, every odd output page turned a quarter.
void reverseAndTurn()
{
    const QString manual = QStringLiteral("/usr/share/doc/valgrind/valgrind_manual.pdf.gz");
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
