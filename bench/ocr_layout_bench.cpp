// Text recognition of real manual pages with tables and two columns, through
// the "zuvo/ocr" channel (one worker) against the `tesseract` program on the
// same 300 dpi pictures (its automatic layout analysis, the default). Prints,
// per page and in all, how far the two agree: on the words read (as bags of
// words) and on their order (longest common subsequence), each as
// 2 x common / (ours + theirs).
//   zuvo_bench_ocr_layout [file.pdf:page ...]
// Without arguments: ten pages of Debian's TeX Live manuals, those installed.
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Paths under /usr/share/doc/texlive-doc/, each as file:page, where the page number is 1-based as
// pdftoppm's -f and -l take it.
const char *const kDefaultPages[] = {
    "latex/booktabs/booktabs.pdf:2",   "latex/booktabs/booktabs.pdf:4",
    "dvipdfmx/dvipdfmx-special.pdf:2", "dvipdfmx/dvipdfmx-special.pdf:3",
    "dvipdfmx/dvipdfmx-special.pdf:4", "dvipdfm/dvipdfm.pdf:2",
    "latex/metalogo/metalogo.pdf:2",   "latex/cite/cite.pdf:2",
    "latex/etoolbox/etoolbox.pdf:2",   "latex/microtype/microtype.pdf:7",
};

QStringList wordsOf(const QString &text)
{
    // Compiled once and reused on every call; SkipEmptyParts drops the empty pieces that leading
    // or trailing whitespace would leave, so an empty text gives no words.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Words both lists hold, counted with repeats.
int commonBag(const QStringList &a, const QStringList &b)
{
    // Counts a's words, then spends one count per matching word of b; e.g. a = [the, the, a] and b
    // = [the, a, a] give 2, since the second "a" finds its count used up.
    QHash<QString, int> counts;
    for (const QString &word : a)
        ++counts[word];
    int common = 0;
    for (const QString &word : b) {
        auto it = counts.find(word);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++common;
        }
    }
    return common;
}

// The longest common subsequence's length.
int commonOrder(const QStringList &a, const QStringList &b)
{
    // Keeps only two rows of the table, so memory grows with b alone; after each swap, previous
    // holds the row just filled, and when a is empty it stays all zeros and the result is 0. E.g.
    // [x, y, z] against [y, z, x] gives 2.
    std::vector<int> previous(size_t(b.size()) + 1, 0), current(size_t(b.size()) + 1, 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[size_t(j)] = a[i - 1] == b[j - 1] ? previous[size_t(j - 1)] + 1
                                                     : std::max(previous[size_t(j)], current[size_t(j - 1)]);
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

// Dice-style agreement in percent: 80 common words between 90 and 110 give 200 × 80 / 200 = 80%;
// two empty lists count as full agreement, not a division by zero.
double share(int common, qsizetype a, qsizetype b) { return a + b > 0 ? 200.0 * common / double(a + b) : 100; }

// Blocks on a local event loop until the channel's reply arrives, so the time includes the wait
// for the worker; any failure ends the whole run with status 2.
QString recognise(zuvo::OcrChannel &channel, const QByteArray &png, double *ms)
{
    QElapsedTimer timer;
    timer.start();
    QString text;
    QEventLoop loop;
    QVariantMap arguments{{QStringLiteral("bytes"), png}, {QStringLiteral("languages"), QVariantList{"en"}}};
    // The Sync continuation runs in the thread that delivers the reply, writes the text through
    // the captured reference and quits the loop.
    channel.invoke(QStringLiteral("recognize"), arguments).then(QtFuture::Launch::Sync, [&](const zuvo::OcrReply &reply) {
        if (reply.kind != zuvo::OcrReply::Kind::success) {
            std::fprintf(stderr, "recognition failed: %s\n", qPrintable(reply.message));
            std::exit(2);
        }
        text = reply.value.toMap().value(QStringLiteral("text")).toString();
        loop.quit();
    });
    loop.exec();
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return text;
}

QString program(const QString &file, double *ms)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Holds tesseract to one thread, to match the channel's single worker.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // The output base "stdout" makes tesseract write the text to standard output instead of a
    // file; waitForFinished(-1) below sets no time limit.
    process.start(QStringLiteral("tesseract"), {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "tesseract failed on %s\n", qPrintable(file));
        std::exit(2);
    }
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    // Set before QGuiApplication is built, so it starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList pages;
    for (int i = 1; i < argc; ++i)
        pages << QString::fromLocal8Bit(argv[i]);
    if (pages.isEmpty()) {
        for (const char *page : kDefaultPages)
            pages << QStringLiteral("/usr/share/doc/texlive-doc/") + QString::fromLatin1(page);
    }

    QTemporaryDir dir;
    zuvo::OcrChannel channel;
    zuvo::OcrBackend backend(zuvo::OcrBackend::Options{.workers = 1});
    backend.install(channel);

    qsizetype ourWords = 0, theirWords = 0;
    int bag = 0, order = 0, done = 0;
    double ourMs = 0, theirMs = 0;
    std::printf("%-40s %6s %6s %6s %6s\n", "page (300 dpi)", "ours", "tess.", "words", "order");
    for (const QString &page : pages) {
        // The last colon splits it, so a path holding colons keeps them and only the final part is
        // the page number.
        const qsizetype colon = page.lastIndexOf(QLatin1Char(':'));
        const QString pdf = page.left(colon), number = page.mid(colon + 1);
        if (colon < 0 || !QFile::exists(pdf)) {
            std::printf("%-40s not installed\n", qPrintable(QFileInfo(pdf).fileName()));
            continue;
        }
        // Named by the count of pages done, so each rendered page gets a file of its own in the
        // temporary folder.
        const QString stem = dir.filePath(QStringLiteral("page%1").arg(done));
        QProcess render;
        // With -singlefile, pdftoppm writes stem.png without a page suffix, which is the name
        // opened just below.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), number,
                                                  QStringLiteral("-l"), number, QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf, stem});
        QFile png(stem + QStringLiteral(".png"));
        // A render failure ends the run, unlike a missing manual, which is only reported and
        // skipped.
        if (!render.waitForFinished(-1) || render.exitCode() != 0 || !png.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "pdftoppm failed on %s\n", qPrintable(page));
            return 2;
        }
        double ms = 0, peerMs = 0;
        const QStringList ours = wordsOf(recognise(channel, png.readAll(), &ms));
        const QStringList theirs = wordsOf(program(png.fileName(), &peerMs));
        const int pageBag = commonBag(ours, theirs), pageOrder = commonOrder(ours, theirs);
        std::printf("%-40s %6d %6d %5.1f%% %5.1f%%\n",
                    qPrintable(QFileInfo(pdf).fileName() + QStringLiteral(" p") + number), int(ours.size()),
                    int(theirs.size()), share(pageBag, ours.size(), theirs.size()),
                    share(pageOrder, ours.size(), theirs.size()));
        ourWords += ours.size();
        theirWords += theirs.size();
        bag += pageBag;
        order += pageOrder;
        ourMs += ms;
        theirMs += peerMs;
        ++done;
    }
    if (done == 0)
        bench::skip(QStringLiteral("none of the pages' TeX Live manuals is installed (texlive-latex-extra-doc and "
                                   "texlive-binaries-doc ship them)"));
    // The totals are computed from summed counts, so longer pages weigh more than in a mean of the
    // per-page percentages.
    std::printf("%-40s %6d %6d %5.1f%% %5.1f%%\n", qPrintable(QStringLiteral("all %1 pages").arg(done)), int(ourWords),
                int(theirWords), share(bag, ourWords, theirWords), share(order, ourWords, theirWords));
    bench::report("pages one at a time", ourMs, "tesseract", theirMs);
    // Drops the channel's handler before the locals are destroyed, the backend first, since it was
    // declared after the channel.
    channel.setHandler({});
    return 0;
}
