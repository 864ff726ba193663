/*
 * Tests FindRedactState, the screen that finds typed terms in a loaded PDF and saves a redacted
 * copy, running over FakeToolServices. A hand-built six-page fixture carries the term in several
 * places: page text, a rotated page, a form field's value and appearance, a free-text comment, and
 * a note's contents. Each saved file is then checked with outside tools: qpdf for structure and
 * for a raw object dump, word extraction for the text that is left, and pdftoppm renders whose
 * share of dark pixels shows where black boxes were drawn. SetUp gives the state ownership of the
 * fake and keeps a raw pointer to it. Each test loads through the hand-off slot, runs, and waits
 * for busy() to clear before it checks anything.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/singlefile/findredactstate.h"
#include "support/pdfbuilder.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// The term the redaction tests search for. The expected count of 5 also relies on the mixed-case
// copy on page 4 and the upper-cased copy in page 5's note being found, so matching must ignore
// case.
constexpr char kTerm[] = "Zorbax7";

// Builds an indirect reference with the generation fixed at 0. For example, ref(7) gives "7 0 R".
QByteArray ref(int number) { return QByteArray::number(number) + " 0 R"; }

// Draws `text` in Helvetica 12 at (x, y).
QByteArray textOp(const QByteArray &text, double x, double y)
{
    // The /F1 name must match the font key in the resources that redactionFixture builds, because
    // that is how these operators reach Helvetica. Td sets the text origin in page points,
    // measured from the bottom-left corner.
    return "BT /F1 12 Tf " + QByteArray::number(x) + " " + QByteArray::number(y) + " Td (" + text + ") Tj ET";
}

// Six pages holding the term in every way a page can show or carry it:
//   1 a filled text field (value and appearance) at kFieldRect
//   2 page text
//   3 a free-text comment (contents and appearance) at kCommentRect
//   4 page text on a page at /Rotate 90
//   5 only in a note's contents (its icon shows no text)
//   6 no term: its text must survive
constexpr double kFieldRect[] = {100, 700, 250, 720};
// The numbers here are repeated literally in the comment's /Rect below, just as kFieldRect's are
// in rect1. termBoxIn relies on them, so changing one copy without the other moves the checked box
// off the drawn text.
constexpr double kCommentRect[] = {100, 500, 250, 520};
// Objects are numbered in the order they are added. The page-tree root and the field are reserved
// early because pages must name the root through /Parent, and the field must name its page through
// /P, before either object exists.
QByteArray redactionFixture()
{
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray resources = "<< /Font << /F1 " + ref(font) + " >> >>";
    // Reserved so that each page can point to its parent now, while the /Kids list is filled in
    // only after all six pages exist.
    const int pagesRoot = pdf.reserve();
    // Appearance form for the field and the comment. Its 150x20 box matches both 150-wide, 20-high
    // rects (100..250 by 700..720 and 500..520), so text drawn at 2, 5 lands inside the
    // annotation.
    const auto appearance = [&](const QByteArray &ops) {
        return pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources " + resources, ops);
    };
    // Builds one page with its own content stream. `extra` adds keys such as /Annots or /Rotate,
    // and every page shares the font resources so textOp's /F1 resolves.
    const auto page = [&](const QByteArray &contents, const QByteArray &extra) {
        return pdf.add("<< /Type /Page /Parent " + ref(pagesRoot) + " /MediaBox [0 0 612 792] /Resources "
                       + resources + " /Contents " + ref(pdf.addStream("", contents)) + extra + " >>");
    };
    const QByteArray rect1 = "[100 700 250 720]";
    // Reserved before page 1 so the page's /Annots can name the field. It is filled in after page1
    // is known, because the widget's /P points back to that page.
    const int field = pdf.reserve();
    const int page1 = page(textOp("Applicant form", 72, 750), " /Annots [" + ref(field) + "]");
    // The field holds the term twice: in its /V value and in its normal appearance. Covering only
    // the drawn text would still leave the value in the file, where the qpdf dump check below
    // would find it.
    pdf.set(field, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (applicant) /V (" + QByteArray(kTerm)
                       + ") /DA (/F1 12 Tf 0 g) /Rect " + rect1 + " /P " + ref(page1) + " /AP << /N "
                       + ref(appearance("/Tx BMC " + textOp(kTerm, 2, 5) + " EMC")) + " >> >>");
    const int page2 = page(textOp(QByteArray("Account of ") + kTerm + " closed", 72, 700), "");
    const int comment = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [100 500 250 520] /Contents ("
                                + QByteArray(kTerm) + ") /DA (/F1 12 Tf 0 g) /AP << /N "
                                + ref(appearance(textOp(kTerm, 2, 5))) + " >> >>");
    const int page3 = page(textOp("A page with a comment", 72, 700), " /Annots [" + ref(comment) + "]");
    // A page at /Rotate 90 whose text uses mixed case. Its media box stays 612x792, which is why
    // the test expects a shown size of 792x612 after redaction.
    const int page4 = page(textOp(QByteArray("Turned zorBAX7 page"), 72, 700), " /Rotate 90");
    // This note's appearance is only a filled square, so the term lives in /Contents alone. It
    // must leave the file, yet no box should be drawn on page 5.
    const int note = pdf.add("<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /Contents (Ask "
                             + QByteArray(kTerm).toUpper() + " first) /T (Reviewer) /AP << /N "
                             + ref(pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]",
                                                 "1 1 0 rg 0 0 20 20 re f"))
                             + " >> >>");
    const int page5 = page(textOp("A page with a note", 72, 700), " /Annots [" + ref(note) + "]");
    const int page6 = page(textOp("Nothing here", 72, 700), "");
    pdf.set(pagesRoot, "<< /Type /Pages /Kids [" + ref(page1) + " " + ref(page2) + " " + ref(page3) + " "
                           + ref(page4) + " " + ref(page5) + " " + ref(page6) + "] /Count 6 >>");
    // The AcroForm lists the widget as a form field and supplies the default appearance and
    // resources that form text uses.
    const int catalog = pdf.add("<< /Type /Catalog /Pages " + ref(pagesRoot) + " /AcroForm << /Fields ["
                                + ref(field) + "] /DA (/F1 12 Tf 0 g) /DR " + resources + " >> >>");
    return pdf.build(catalog);
}

// Page `page` of `pdf` drawn by poppler at 72 dpi.
QImage renderPage(const QTemporaryDir &dir, const QByteArray &pdf, int page)
{
    // The bytes are written to a file because pdftoppm reads from a path. -singlefile makes it
    // write out + ".png" with no page suffix, and that is the name loaded back.
    const QString path = tools::writeFile(dir, "render.pdf", pdf);
    const QString out = dir.filePath("render");
    tools::run("pdftoppm", {"-r", "72", "-f", QString::number(page), "-l", QString::number(page), "-png",
                            "-singlefile", path, out});
    return QImage(out + ".png");
}

// The share of dark pixels in `box` (points from the top-left corner).
double darkShare(const QImage &image, const QRectF &box)
{
    // A pixel with a gray level under 60 (out of 255) counts as dark. At 72 dpi, one pixel is one
    // point. The box edges are cut down to whole numbers, and an empty box gives 0 instead of
    // dividing by zero.
    int dark = 0, all = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(box.right()); ++x, ++all)
            dark += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
    return all ? double(dark) / all : 0;
}

// The box of a drawn term inside an annotation at `rect` (text at 2, 5 of
// its appearance), a little inside the glyphs, from the top-left of a 792 pt page.
QRectF termBoxIn(const double rect[4])
{
    // The appearance draws text from x = rect[0] + 2 with its baseline at rect[1] + 5. For
    // kFieldRect, this box spans x 106..140 and, in top-left coordinates, y 80..85 (792 − 700 − 12
    // up to 792 − 700 − 7). That band lies between the 12-pt baseline and the cap height, so a
    // black box must fill it completely.
    return QRectF(QPointF(rect[0] + 6, 792 - rect[1] - 12), QPointF(rect[0] + 40, 792 - rect[1] - 7));
}

// The fixture owns the state, and the state owns the fake. `services` is a raw pointer into that
// fake and is valid only while `tool` lives.
class FindRedactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        auto owned = std::make_unique<FakeToolServices>();
        services = owned.get();
        tool = std::make_unique<FindRedactState>(std::move(owned));
    }

    // Puts the file in the hand-off slot so that start() takes it in, the same way a screen opened
    // from elsewhere would. Loading finishes asynchronously, so this waits for loaded().
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        services->slot = NamedBytes{name, bytes};
        tool->start();
        ASSERT_TRUE(waitFor([&] { return tool->loaded(); }));
    }
    // run() includes the Save-as step, so callers set saveAnswer first. busy() turning false marks
    // the whole run as done, whether the save was made or cancelled.
    void runNow()
    {
        tool->run();
        ASSERT_TRUE(waitFor([&] { return !tool->busy(); }));
    }
    // Reads what the Save-as answer wrote into `dir`. A missing file gives empty bytes, which
    // callers assert against.
    QByteArray saved(const QString &name)
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    FakeToolServices *services = nullptr;
    std::unique_ptr<FindRedactState> tool;
};

} // namespace

// ';', ',', '\n' and '\r\n' all split terms. Each piece is trimmed and empty pieces are dropped.
// Duplicates are kept, as the repeated name in the second case shows.
TEST(FindRedactTerms, CutsAtCommasSemicolonsAndLineBreaks)
{
    const struct {
        const char *text;
        QStringList terms;
    } cases[] = {
        {"12345678; ;,", {"12345678"}},
        {" John Smith ,12345678\nACME;\r\nJohn Smith", {"John Smith", "12345678", "ACME", "John Smith"}},
        {" , ;\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindRedactState::searchTerms(c.text), c.terms) << c.text;
}

// The count of 5 is made up of four drawn occurrences on pages 1 to 4 plus the note's contents.
// Checking the input with qpdf first means a malformed fixture fails here rather than in the
// checks that follow.
TEST_F(FindRedactTest, RemovesTheTermWhereverItIsShownOrCarried)
{
    const QByteArray input = redactionFixture();
    ASSERT_EQ(pdftools::qpdfProblems(input), "");
    loadNow("Case.pdf", input);
    tool->setTerms(kTerm);
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    runNow();

    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    // The proposed name keeps the input's base name and appends a suffix to it.
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "Case_censurado.pdf");
    EXPECT_TRUE(services->notices.isEmpty()) << services->notices.join('\n').toStdString();
    // Drawn on pages 1 to 4, and the note of page 5.
    EXPECT_EQ(tool->lastCount(), 5);
    EXPECT_EQ(tool->countText(), "5 matches redacted.");

    const QByteArray out = saved("out.pdf");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(pdftools::qpdfProblems(out), "");
    const QList<tools::PageWords> words = tools::wordsOf(out);
    ASSERT_EQ(words.size(), 6);
    // Pages 1 to 5 must have no extractable words at all, not merely lack the term, because they
    // come back as pictures. Page 6 is untouched and keeps "Nothing here" as two words.
    for (int page = 0; page < 5; ++page)
        EXPECT_TRUE(words[page].words.isEmpty()) << "page " << page + 1 << " is a picture";
    ASSERT_EQ(words[5].words.size(), 2) << "page 6 keeps its text";
    EXPECT_EQ(words[5].words[0].text, "Nothing");
    EXPECT_EQ(words[4].size, QSizeF(612, 792));
    EXPECT_EQ(words[3].size, QSizeF(792, 612)) << "the turned page keeps its shown size";

    // No trace in the text or in any object of the file.
    EXPECT_FALSE(pdftools::textOf(out).contains(kTerm, Qt::CaseInsensitive));
    const QString outPath = tools::writeFile(dir, "check.pdf", out);
    // --qdf with object streams disabled writes every object uncompressed. A plain lower-cased
    // byte search can then find the term in any object, including field values and annotation
    // contents.
    const tools::Run dump = tools::run("qpdf", {"--qdf", "--object-streams=disable", outPath, "-"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_FALSE(dump.out.toLower().contains(QByteArray(kTerm).toLower()));

    // Black boxes where the term was shown: the page text where poppler
    // read it, the field and the comment where their appearances draw it.
    const QList<tools::PageWords> before = tools::wordsOf(input);
    // Pages 2 and 4 hold the term as page text. Its box comes from the input's word positions and
    // is shrunk by 1 pt on each side, so anti-aliased edges do not pull the share below 0.95.
    for (int page : {2, 4}) {
        QRectF box;
        for (const tools::Word &word : before[page - 1].words)
            if (word.text.compare(kTerm, Qt::CaseInsensitive) == 0)
                box = word.box;
        ASSERT_FALSE(box.isNull()) << page;
        EXPECT_GT(darkShare(renderPage(dir, out, page), box.adjusted(1, 1, -1, -1)), 0.95) << "page " << page;
    }
    EXPECT_GT(darkShare(renderPage(dir, out, 1), termBoxIn(kFieldRect)), 0.95);
    EXPECT_GT(darkShare(renderPage(dir, out, 3), termBoxIn(kCommentRect)), 0.95);
    // Less than 2% of page 5 may be dark: the note's icon never showed text, so nothing there
    // should be covered.
    EXPECT_LT(darkShare(renderPage(dir, out, 5), QRectF(0, 0, 612, 792)), 0.02) << "no box on the note's page";
}

// A term a line break falls inside, with or without a hyphen, is counted
// once and leaves the file; a page whose only occurrence is split too.
TEST_F(FindRedactTest, RemovesATermBrokenOverTwoLines)
{
    // Page 1 splits the term across two lines with a hyphen. Page 2 splits the number across two
    // lines without a hyphen and also holds a whole lower-case copy of the term. Page 3 has no
    // match.
    const QByteArray input = fixtures::textPages({
        {612, 792, 0, {{72, 700, 12, "Ask Mr Zorb-"}, {72, 686, 12, "ax7 today"}}},
        {612, 792, 0, {{72, 700, 12, "Account 1234"}, {72, 686, 12, "5678 paid"}, {72, 600, 12, "zorbax7"}}},
        {612, 792, 0, {{72, 700, 12, "Nothing here"}}},
    });
    loadNow("Split.pdf", input);
    tool->setTerms("Zorbax7; 12345678");
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    runNow();
    // 3 = the hyphen-split term on page 1, the split number on page 2, and the whole term on page
    // 2. Each split pair counts once.
    EXPECT_EQ(tool->lastCount(), 3);
    EXPECT_EQ(tool->countText(), "3 matches redacted.");

    const QByteArray out = saved("out.pdf");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(pdftools::qpdfProblems(out), "");
    const QString text = pdftools::textOf(out);
    // Each half of a split word must be gone from the extracted text, not just the joined term.
    for (const char *piece : {"Zorb", "ax7", "1234", "5678"})
        EXPECT_FALSE(text.contains(piece, Qt::CaseInsensitive)) << piece;
    EXPECT_TRUE(text.contains("Nothing here"));

    // Both parts are under black, the hyphen with the first.
    const QImage page = renderPage(dir, out, 1);
    const QList<tools::PageWords> before = tools::wordsOf(input);
    // The other words on page 1, such as "Ask", "Mr" and "today", must stay under 50% dark. This
    // shows that only the pieces of the term are covered, not whole lines.
    for (const tools::Word &word : before[0].words) {
        if (word.text == "Zorb-" || word.text == "ax7")
            EXPECT_GT(darkShare(page, word.box.adjusted(1, 1, -1, -1)), 0.95) << word.text.toStdString();
        else
            EXPECT_LT(darkShare(page, word.box), 0.5) << word.text.toStdString() << " stays readable";
    }
}

TEST_F(FindRedactTest, CountsEveryTermsOccurrencesAndKeepsTheCountUntilAnEdit)
{
    // One line holding the name three times, in three different cases.
    loadNow("Letters.pdf", fixtures::textPages({{595, 842, 0, {{72, 700, 12, "John met john and JOHN"}}}}));
    tool->setTerms("john,\nJOHN");
    services->dialogs.saveAnswer = std::nullopt; // Save-as cancelled
    runNow();
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(tool->lastCount(), 6) << "each of the three occurrences is found by both terms";
    EXPECT_EQ(tool->countText(), "6 matches redacted.") << "a cancelled Save-as keeps the count";
    EXPECT_TRUE(services->notices.isEmpty());

    // A trailing space is edit enough. It parses to the same terms, yet it still clears the count.
    tool->setTerms("john,\nJOHN ");
    EXPECT_FALSE(tool->lastCount()) << "any edit clears the count";
    EXPECT_EQ(tool->countText(), "");

    // Nothing found: the notice, nothing saved, and a count of 0.
    tool->setTerms("Mary");
    // With nothing found, the run shows the notice and asks for no second Save-as, but the count
    // text still reads 0.
    runNow();
    EXPECT_EQ(services->notices, QStringList{"That text was not found in the document."});
    EXPECT_EQ(services->dialogs.saveRequests.size(), 1);
    EXPECT_EQ(tool->countText(), "0 matches redacted.");

    // Separators alone parse to no terms at all, so both the run and the action are disabled.
    tool->setTerms(" ;, ");
    EXPECT_FALSE(tool->canRun());
    EXPECT_FALSE(tool->actionEnabled());
}
