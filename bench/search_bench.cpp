// Search in the viewer: a common word through a long manual, as a user
// types it into the search field. Times the first match shown and the whole
// count, from the end of the typing pause, beside `pdftotext | grep -ci`
// over the same file. Goals: the whole count at most 0.3 x the peer, the
// first match (on an early page) within 300 ms.
//
// Arguments: [file.pdf [word]]; by default the `memman` manual when Debian
// has it, else the Valgrind manual grown to 615 pages, and "memory".
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "ui/uimetrics.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginethreadguard.h"
#include "pdf/pdfworker.h"
#include "pdfview/pdftextsearcher.h"
#include "pdfview/pdfview.h"
#include "pdfview/pdfviewercontroller.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The memman manual wherever a package put it, unpacked into `dir`.
QString memmanManual(const QString &dir)
{
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("memman*.pdf*")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext())
        return {};
    return bench::debianManual(dir, it.next().mid(int(qstrlen("/usr/share/doc/"))));
}

// The Valgrind manual (397 pages) followed by its first 218 pages again.
QString grownValgrindManual(const QString &dir)
{
    const QString manual = bench::debianManual(dir, QStringLiteral("valgrind/valgrind_manual.pdf"));
    if (manual.isEmpty())
        return {};
    const QString out = QDir(dir).filePath(QStringLiteral("manual-615.pdf"));
    bench::runTool(QStringLiteral("qpdf"), {"--empty", "--pages", manual, manual, "1-218", "--", out});
    return out;
}

int countPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(-1);
    for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Waits, running the event loop, until `done` holds; returns the milliseconds since `since`.
template <class Done>
double msUntil(const QElapsedTimer &since, Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return double(since.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QString input = argc > 1 ? QString::fromLocal8Bit(argv[1]) : memmanManual(dir.path());
    if (input.isEmpty())
        input = grownValgrindManual(dir.path());
    if (input.isEmpty())
        input = bench::sharedMimeInfoManual();
    const QString word = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("memory");

    zuvo::pdf::setInterfaceThreadGuard(true);
    zuvo::UiMetrics::instance().setReduceMotion(true);
    zuvo::pdf::PdfWorker::instance().submit([](zuvo::pdf::EngineContext &) {}).waitForFinished();

    QQuickWindow window;
    window.resize(1280, 820);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    auto *view = new zuvo::PdfView(window.contentItem());
    view->setSize(QSizeF(1280, 820));
    zuvo::PdfViewerController controller;
    view->setController(&controller);
    view->setPath(input);
    QElapsedTimer opening;
    opening.start();
    msUntil(opening, [&] { return view->status() != zuvo::PdfView::Status::Loading && view->status() != zuvo::PdfView::Status::Empty; });
    if (view->status() != zuvo::PdfView::Status::Ready) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input));
        return 2;
    }

    zuvo::PdfTextSearcher searcher(zuvo::findTermByPage);
    searcher.setController(&controller);
    // The typing pause is the field's own; the times start where it ends.
    auto *pause = searcher.findChild<QTimer *>(QStringLiteral("searchDebounce"));
    pause->setInterval(0);

    int firstPage = 0;
    int count = 0;
    std::vector<double> firsts, wholes;
    for (int run = 0; run < 3; ++run) {
        searcher.resetTextSearch();
        QElapsedTimer timer;
        timer.start();
        searcher.startTextSearch(word);
        firsts.push_back(msUntil(timer, [&] { return searcher.matchCount() > 0 || !searcher.isSearching(); }));
        firstPage = searcher.matchCount() > 0 ? searcher.matches().first().page : 0;
        wholes.push_back(msUntil(timer, [&] { return !searcher.isSearching(); }));
        count = searcher.matchCount();
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(wholes.begin(), wholes.end());

    const QString grep = QStringLiteral("pdftotext '%1' - | grep -ci '%2' > /dev/null || true").arg(input, word);
    const double peer = bench::medianMs(3, [&] { bench::runTool(QStringLiteral("sh"), {"-c", grep}); });

    std::printf("search for \"%s\" in %s (%d pages): %d matches, the first on page %d\n", qPrintable(word),
                qPrintable(QFileInfo(input).fileName()), countPages(input), count, firstPage);
    bench::report("first match shown (vs pdftotext | grep)", firsts[1], "pdftotext", peer);
    bench::report("whole count (vs pdftotext | grep)", wholes[1], "pdftotext", peer);
    delete view;
    zuvo::pdf::PdfWorker::shutdown();
    return 0;
}
