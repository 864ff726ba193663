/*
 * Tests three single-file PDF tools (blank pages, flatten, text extraction) through ToolRun, a
 * harness that owns one tool together with a fake services object it can inspect. Each test loads
 * a document, sets options, runs, and then checks the saved bytes with poppler and qpdf based
 * helpers. A single harness is reused for several documents in a row. The first load starts the
 * tool and later loads hand the bytes straight to load(), so the tests also cover which options
 * survive a new document.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/singlefile/blankpagesstate.h"
#include "features/pdf_tools/singlefile/extracttextstate.h"
#include "features/pdf_tools/singlefile/flattenpdfstate.h"
#include "support/fixtures.h"
#include "support/formfixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// Runs one tool on `bytes` named `name`, answering Save-as with out.<ext>.
template <class Tool> class ToolRun {
public:
    // English is set first so that notices and labels compare with the English strings in the
    // tests.
    ToolRun()
    {
        L10n::instance().setLanguage("en");
        // The tool takes ownership of the fake services; the raw pointer kept in services stays
        // valid only as long as tool lives.
        auto owned = std::make_unique<FakeToolServices>();
        services = owned.get();
        tool = std::make_unique<Tool>(std::move(owned));
    }
    bool load(const QString &name, const QByteArray &bytes)
    {
        // On the first call loads becomes 1 and the tool is started with the document placed in
        // services->slot; every later call goes through load().
        const int before = ++loads;
        services->slot = NamedBytes{name, bytes};
        if (before == 1)
            tool->start();
        else
            tool->load(name, bytes);
        // The wait also checks the file name, so a tool that is still loaded with the previous
        // document does not end the wait early.
        return waitFor([&] { return tool->loaded() && tool->fileName() == name; });
    }
    // The saved bytes; empty when nothing was saved.
    QByteArray run()
    {
        // The output path is named after the count in services->saves, for example <dir>/out0 when
        // that list is empty.
        const QString path = dir.filePath("out" + QString::number(services->saves.size()));
        services->dialogs.saveAnswer = QUrl::fromLocalFile(path);
        // Counting Save-as requests before and after the run tells a run that saved apart from one
        // that never asked, such as a PDF with no text.
        const qsizetype savesBefore = services->dialogs.saveRequests.size();
        tool->run();
        if (!waitFor([&] { return !tool->busy(); }))
            return {};
        if (services->dialogs.saveRequests.size() == savesBefore)
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    FakeToolServices *services = nullptr;
    std::unique_ptr<Tool> tool;
    int loads = 0;
};

// One size per page, in page order, as reported by tools::wordsOf.
QList<QSizeF> pageSizes(const QByteArray &pdf)
{
    QList<QSizeF> sizes;
    for (const tools::PageWords &page : tools::wordsOf(pdf))
        sizes << page.size;
    return sizes;
}

} // namespace

TEST(BlankPagesTool, InsertsEmptyPagesOfTheSizeOfThePageTheyFollow)
{
    using fixtures::PageSpec;
    ToolRun<BlankPagesState> blank;
    EXPECT_EQ(blank.tool->where(), BlankPagesState::Where::end);
    ASSERT_TRUE(blank.load("Two.pdf", fixtures::pages({PageSpec{300, 400}, PageSpec{500, 600}})));
    EXPECT_FALSE(blank.tool->showsAfterPage());

    // Three at the start: the size of page 1.
    blank.tool->setWhere("start");
    // Amount 2.6 rounds to 3, so three blank pages sized 300x400 come before the two original
    // pages, five in all.
    blank.tool->setAmount(2.6); // a slider value: rounded
    EXPECT_EQ(blank.tool->amount(), 3);
    const QByteArray atStart = blank.run();
    EXPECT_EQ(blank.services->dialogs.saveRequests.last().proposedName, "Two_con_blancas.pdf");
    EXPECT_EQ(pdftools::qpdfProblems(atStart), "");
    EXPECT_EQ(pageSizes(atStart), (QList<QSizeF>{{300, 400}, {300, 400}, {300, 400}, {300, 400}, {500, 600}}));

    // After page 2 of four: the shown size of page 2, which is turned.
    ASSERT_TRUE(blank.load("Four.pdf", fixtures::pages({PageSpec{100, 200}, PageSpec{300, 400, 90},
                                                         PageSpec{500, 600}, PageSpec{700, 800}})));
    blank.tool->setWhere("after");
    EXPECT_TRUE(blank.tool->showsAfterPage());
    // 1.6 rounds to page 2 and 1.2 rounds to one page, so a single blank page sized 400x300 (page
    // 2's 300x400 turned by 90) follows page 2.
    blank.tool->setAfterPage(1.6);
    blank.tool->setAmount(1.2);
    const QByteArray afterTwo = blank.run();
    // (poppler gives the turned page's unturned size; the blank one is upright.)
    EXPECT_EQ(pageSizes(afterTwo), (QList<QSizeF>{{100, 200}, {300, 400}, {400, 300}, {500, 600}, {700, 800}}));

    // A new document starts again after page 1; the other options stay.
    blank.tool->setAfterPage(9); // kept within the document
    // Nine is clamped to the four pages of Four.pdf.
    EXPECT_EQ(blank.tool->afterPage(), 4);
    ASSERT_TRUE(blank.load("Three.pdf", fixtures::simple(3)));
    // Loading resets only the after-page position; where and amount keep the values set for the
    // previous document.
    EXPECT_EQ(blank.tool->afterPage(), 1);
    EXPECT_EQ(blank.tool->where(), BlankPagesState::Where::after);
    EXPECT_EQ(blank.tool->amount(), 1);
    EXPECT_TRUE(blank.services->notices.isEmpty());

    // One page: no slider, the pages go after page 1.
    ASSERT_TRUE(blank.load("One.pdf", fixtures::pages({PageSpec{200, 300}})));
    EXPECT_FALSE(blank.tool->showsAfterPage());
    // With one page the blank page follows it, giving two pages of 200x300.
    EXPECT_EQ(pageSizes(blank.run()), (QList<QSizeF>{{200, 300}, {200, 300}}));
}

TEST(FlattenTool, TurnsEveryPageIntoAPictureThatStillShowsTheFields)
{
    ToolRun<FlattenPdfState> flatten;
    ASSERT_TRUE(flatten.load("Form.pdf", fixtures::form()));
    const QByteArray out = flatten.run();
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(flatten.services->dialogs.saveRequests.last().proposedName, "Form_aplanado.pdf");
    EXPECT_EQ(pdftools::qpdfProblems(out), "");

    const QString path = tools::writeFile(flatten.dir, "flat.pdf", out);
    // In pdfimages -list output the first field is the page and the third is the type; header and
    // separator lines fail that test and are skipped.
    const tools::Run images = tools::run("pdfimages", {"-list", path});
    QList<int> pagesWithImage;
    for (const QByteArray &line : images.out.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields[2] == "image")
            pagesWithImage << fields[0].toInt();
    }
    EXPECT_EQ(pagesWithImage, (QList<int>{1, 2})) << images.out.toStdString();
    // The QDF dump with object streams disabled writes every object as plain text, so a remaining
    // /Annots key would show up in the output.
    const tools::Run dump = tools::run("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
    EXPECT_FALSE(dump.out.contains("/Annots")) << "no field or comment is left to change";

    // The value "Ada" of the field at [50 760 250 780] on the A4 page 1.
    tools::run("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, flatten.dir.filePath("p1")});
    const QImage page = QImage(flatten.dir.filePath("p1.png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    // PDF y runs upward, so on an 842 pt tall page rendered at 72 dpi the field's y 760 to 780
    // becomes pixel rows 62 to 81, and x 50 to 250 maps directly.
    for (int y = int(842 - 780); y < int(842 - 760); ++y)
        for (int x = 50; x < 250; ++x)
            dark += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
    // More than 20 pixels darker than gray 100 inside the field box shows that the value was drawn
    // into the picture.
    EXPECT_GT(dark, 20);
}

TEST(ExtractTextTool, SavesTheTextAsUtf8OrExplainsThatThereIsNone)
{
    ToolRun<ExtractTextState> extract;
    const QByteArray pdf = fixtures::textPages({
        {595, 842, 0, {{72, 700, 12, "Quarterly report"}, {72, 680, 12, "Sales rose by 12 percent"}}},
        {595, 842, 0, {{72, 700, 12, "Second page closing words"}}},
    });
    ASSERT_TRUE(extract.load("Report.pdf", pdf));
    const QByteArray text = extract.run();
    EXPECT_EQ(extract.services->dialogs.saveRequests.last().proposedName, "Report.txt");
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const QRegularExpression blanks("\\s+");
    // Comparing only the words, split on any whitespace, lets line breaks and spacing differ from
    // poppler's layout.
    EXPECT_EQ(QString::fromUtf8(text).split(blanks, Qt::SkipEmptyParts),
              pdftools::textOf(pdf).split(blanks, Qt::SkipEmptyParts));
    EXPECT_TRUE(extract.services->notices.isEmpty());

    // A scan has no text layer: the hint, and no Save-as.
    ASSERT_TRUE(extract.load("Scan.pdf", fixtures::simple(2)));
    // The count taken before the run must be unchanged afterwards, proving the tool never opened
    // Save-as.
    const qsizetype asked = extract.services->dialogs.saveRequests.size();
    EXPECT_TRUE(extract.run().isEmpty());
    EXPECT_EQ(extract.services->dialogs.saveRequests.size(), asked);
    EXPECT_EQ(extract.services->notices, QStringList{"This PDF has no selectable text. Try the OCR tool."});
}
