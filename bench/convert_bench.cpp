// The convert screen's paths on the Valgrind manual: text through one read
// of every page's text and the builder, against pdftotext; Word the same way;
// Excel and PowerPoint times printed. Then comparing the manual with a copy
// whose page 10 is another page, against pdftoppm -r 72 rendering both files
// (which only renders).
#include "benchutil.h"

#include "concurrency/freememory.h"
#include "features/pdf_tools/dedicated/convertpdfcontroller.h"
#include "features/pdf_tools/domain/officeexport.h"
#include "features/pdf_tools/domain/pagecomparison.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginecontext.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Used only to name the missing file in the skip message; the path actually read comes from the
// argument or from bench::debianManual.
const char *kManual = "/usr/share/doc/valgrind/valgrind_manual.pdf.gz";

// A progress callback that does nothing, passed to every timed call so that no reporting work is
// measured.
void ignore(int, int) {}

} // namespace

int main(int argc, char **argv)
{
    zuvo::configureAllocator(); // as the app's main does
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One engine context, bound to this thread, serves every timed call below, and all of them run
    // on the main thread.
    auto &context = zuvo::pdf::EngineContext::forThisThread();
    QTemporaryDir dir;
    // A path on the command line wins; otherwise bench::debianManual is given the temporary
    // folder, and an empty answer means no manual.
    const QString manualPath =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::debianManual(dir.path(), "valgrind/valgrind_manual.pdf");
    // A path the user named that cannot be read is an error (exit 2), while a missing default
    // manual skips the bench.
    if (manualPath.isEmpty() || !QFile::exists(manualPath)) {
        if (argc > 1) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        bench::skip(QString::fromLatin1(kManual) + QStringLiteral(" is not installed (the valgrind package ships it)"));
    }
    // The bytes are read once here, outside the timed runs, while pdftotext opens the file in each
    // of its runs.
    const zuvo::PdfSource manual{QStringLiteral("manual.pdf"), bench::readAll(manualPath)};
    const QString out = dir.filePath(QStringLiteral("out"));

    QStringList texts;
    QByteArray plain; // kept, as pdftotext's file is
    // Both the builder and the UTF-8 encoding sit inside the timed body, so the result is a
    // finished text, as pdftotext's is.
    const double txt = bench::medianMs(3, [&] {
        texts = zuvo::readPageTexts(context, manual, ignore);
        plain = zuvo::buildPlainText(texts).toUtf8();
    });
    const double pdftotext = bench::medianMs(3, [&] {
        bench::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), manualPath, out});
    });
    // The page count comes from the texts of the last TXT run.
    std::printf("%lld pages\n", static_cast<long long>(texts.size()));
    bench::report("to TXT (page texts + builder)", txt, "pdftotext", pdftotext);
    // The DOCX, XLSX and PPTX runs each read the page texts or pictures again inside their own
    // timed body, and all are set against the same pdftotext time.
    const double docx = bench::medianMs(3, [&] {
        zuvo::buildDocx(zuvo::readPageTexts(context, manual, ignore));
    });
    bench::report("to DOCX (page texts + builder)", docx, "pdftotext", pdftotext);
    const double xlsx = bench::medianMs(3, [&] {
        zuvo::buildXlsx(zuvo::tableRowsFrom(zuvo::readPageTexts(context, manual, ignore)));
    });
    bench::report("to XLSX (page texts + builder)", xlsx, "pdftotext", pdftotext);
    // Timed with a count of 1 rather than the 3 used for the other formats.
    const double pptx = bench::medianMs(1, [&] {
        zuvo::buildPptx(zuvo::renderSlides(context, manual, ignore));
    });
    bench::report("to PPTX (pictures at 2x + builder)", pptx, "pdftotext", pdftotext);

    // A copy with page 10 swapped for page 11.
    const QString changed = dir.filePath(QStringLiteral("changed.pdf"));
    // The range 1-9,11,11-z keeps the page count: with 100 pages that is 9 + 1 + 90 = 100, and
    // page 11 appears at both position 10 and position 11.
    bench::runTool(QStringLiteral("qpdf"), {manualPath, QStringLiteral("--pages"), manualPath, QStringLiteral("1-9,11,11-z"),
                                            QStringLiteral("--"), changed});
    const zuvo::PdfSource other{QStringLiteral("changed.pdf"), bench::readAll(changed)};
    QList<zuvo::PageDifference> differences;
    const double compare = bench::medianMs(3, [&] { differences = zuvo::comparePdfs(context, manual, other, ignore); });
    const double pdftoppm = bench::medianMs(3, [&] {
        for (const QString &file : {manualPath, changed})
            bench::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), file,
                                                        dir.filePath(QStringLiteral("page"))});
    });
    // A page is counted when it is missing or its ratio exceeds 0.0005; for example, a ratio of
    // 0.001 counts and 0.0004 does not.
    qsizetype listed = 0;
    for (const zuvo::PageDifference &d : differences)
        listed += d.missing || d.ratio > 0.0005 ? 1 : 0;
    std::printf("compare: %lld of %lld pages listed\n", static_cast<long long>(listed),
                static_cast<long long>(differences.size()));
    bench::report("compare (both files)", compare, "pdftoppm", pdftoppm);
    return 0;
}
