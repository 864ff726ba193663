/*
 * Tests three PDF tool controllers (convert, compare and office-to-PDF) against FakeToolServices,
 * which records dialogs, routes, notices, saves and saved messages instead of showing them. Each
 * fixture builds a fresh controller on shared fake services and a temporary directory. The save
 * dialog is pre-answered with a file in that directory. The controllers work asynchronously, so a
 * test starts an action and then waits for a state (loaded, not busy) or drains queued work with
 * runQueuedWork before reading what the services recorded. ScriptedCompare swaps the comparison
 * for a promise the test finishes by hand, so a run can be held busy.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/dedicated/comparecontroller.h"
#include "features/pdf_tools/dedicated/convertpdfcontroller.h"
#include "features/pdf_tools/dedicated/officetopdfcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/domain/officeexport.h"
#include "features/pdf_tools/domain/officepackage.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginecontext.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/textfixtures.h"
#include "support/tools.h"

#include <QImage>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// Base fixture shared by every controller test in this file.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Notices, labels and summaries are compared as English strings, so the language is fixed
        // before any controller is built.
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        // Every save dialog answers with "out" in the temporary directory. A test sets saveAnswer
        // to nullopt to act as a cancelled dialog.
        services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out"));
    }
    // Writes bytes under the given name in the temporary directory and returns its file URL, as an
    // open dialog or a drop would supply.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
};

// --- Convert ---

class ConvertTest : public ToolTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the controller is built on prepared services.
        ToolTest::SetUp();
        convert = std::make_unique<ConvertPdfController>(services);
    }
    // load is asynchronous, and an earlier file may already count as loaded. The wait therefore
    // also requires the new name before the test goes on.
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        convert->load(name, bytes);
        ASSERT_TRUE(waitFor([&] { return convert->loaded() && convert->fileName() == name; })) << name.toStdString();
    }
    // run must turn busy at once; the helper then waits until the whole run, save included, has
    // ended.
    void runToEnd()
    {
        convert->run();
        ASSERT_TRUE(convert->busy());
        ASSERT_TRUE(waitFor([&] { return !convert->busy(); }));
    }

    std::unique_ptr<ConvertPdfController> convert;
};

// What a file holds: an Office package's entries (their times vary), else the bytes.
QList<std::pair<QString, QByteArray>> contentOf(const QByteArray &bytes)
{
    // Office files are zip packages starting with "PK"; anything else is compared as whole bytes.
    if (!bytes.startsWith("PK"))
        return {{QString(), bytes}};
    ZipReader zip(bytes);
    QList<std::pair<QString, QByteArray>> entries;
    // Entries are compared as an ordered list of name and content pairs.
    for (qint64 i = 0; i < zip.names().size(); ++i)
        entries.append({zip.names()[i], zip.read(i)});
    return entries;
}

// Five pages; only the third has text.
QByteArray textOnPageThree()
{
    // All five pages start empty and only index 2, page three, gets text items. The double spaces
    // in "Sales  120  140" separate table columns.
    std::vector<fixtures::TextPage> pages(5, fixtures::TextPage{300, 200, 0, {}});
    pages[2].items = {{20, 150, 14, "Quarterly report"}, {20, 120, 10, "Sales  120  140"}, {20, 100, 10, "- first item"}};
    return fixtures::textPages(pages);
}

// A workbook's first sheet read back: each cell's reference and its text
// (an inline string, or a number as written).
std::map<QString, QString> sheetCells(const QByteArray &xlsx)
{
    ZipReader zip(xlsx);
    // A workbook without the first sheet yields an empty map, so the comparison fails instead of
    // reading nothing.
    const std::optional<qint64> sheet = zip.find("xl/worksheets/sheet1.xml");
    if (!sheet)
        return {};
    QXmlStreamReader xml(zip.read(*sheet));
    std::map<QString, QString> cells;
    // at holds the reference of the last c element opened. A later t (inline string) or v (value)
    // element stores its text under that reference.
    QString at;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"c")
            at = xml.attributes().value("r").toString();
        else if (xml.name() == u"t" || xml.name() == u"v")
            cells[at] = xml.readElementText();
    }
    return cells;
}

} // namespace

// Each case gives the route's query and the target it should select. A value that is not an exact
// target name keeps "word" and opens the format sheet.
TEST_F(ConvertTest, TheRoutesToChoosesTheTargetOrTheSheetAsksAfterTheHandOffStarted)
{
    const struct {
        const char *reason;
        QString to;
        QString target;
        bool sheet;
    } cases[] = {
        {"a target named", "excel", "excel", false},
        {"another target named", "markdown", "markdown", false},
        {"not a target: Word stays", "pdf", "word", true},
        {"the names are exact", "Excel", "word", true},
        {"no query", "", "word", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // begin takes the handed document out of the slot, so each case refills the slot and
        // builds a new controller.
        services->slot = NamedBytes{"handed.pdf", fixtures::simple(2)};
        convert = std::make_unique<ConvertPdfController>(services);
        bool slotTakenBeforeSheet = false;
        // Records, at the moment the sheet is open, whether the slot had already been emptied,
        // proving the hand-off started before the question.
        QObject::connect(convert.get(), &ConvertPdfController::changed, [&] {
            if (convert->formatSheetOpen())
                slotTakenBeforeSheet = !services->slot.has_value();
        });
        convert->begin(c.to);
        // The target is set synchronously by begin, before any loading finishes.
        EXPECT_EQ(convert->target(), c.target) << "read before the first frame";
        ASSERT_TRUE(waitFor([&] { return convert->loaded(); }));
        if (c.sheet)
            ASSERT_TRUE(waitFor([&] { return convert->formatSheetOpen(); }));
        else
            runQueuedWork(); // the sheet would open at once: no sheet is the answer
        EXPECT_EQ(convert->formatSheetOpen(), c.sheet);
        if (c.sheet) {
            EXPECT_TRUE(slotTakenBeforeSheet);
        }

        // Closed without a choice: nothing changes; a later begin does nothing.
        convert->dismissFormatSheet();
        // After the sheet is dismissed, a second begin changes neither the sheet nor the target.
        convert->begin("txt");
        runQueuedWork();
        EXPECT_FALSE(convert->formatSheetOpen());
        EXPECT_EQ(convert->target(), c.target);
    }
}

TEST_F(ConvertTest, ImagesInTheSheetReplacesTheRouteAndLeavesTheHandedDocumentBehind)
{
    services->slot = NamedBytes{"handed.pdf", fixtures::simple(2)};
    convert->begin("");
    ASSERT_TRUE(waitFor([&] { return convert->formatSheetOpen(); }));
    // Choosing images leaves this screen: the route is replaced with the images tool and the sheet
    // closes.
    convert->chooseFormat("images");
    EXPECT_FALSE(convert->formatSheetOpen());
    EXPECT_EQ(services->routes, QStringList{"replace /pdf-to-images"});
    EXPECT_FALSE(services->slot.has_value()) << "the taken document does not travel";
    EXPECT_EQ(convert->target(), "word");

    // A format this screen handles only sets the target; no second route is recorded.
    convert->begin("");
    convert->chooseFormat("pptx");
    EXPECT_EQ(convert->target(), "pptx");
    EXPECT_EQ(services->routes.size(), 1);
}

TEST_F(ConvertTest, AScannedDocumentGivesTheNoTextNoticeAndSavesNothing)
{
    // The simple fixture pages carry no text, so the run ends with the no-text notice. No save
    // dialog or save follows, and the file stays loaded.
    loadNow("scan.pdf", fixtures::simple(3));
    convert->setTarget("markdown");
    runToEnd();
    EXPECT_EQ(services->notices, QStringList{L10n::instance().current().convertNoTextLayer()});
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_TRUE(services->dialogs.saveRequests.isEmpty());
    EXPECT_TRUE(convert->loaded());
}

TEST_F(ConvertTest, EveryPageReachesTheBuildersAndEachTargetIsNamedAfterTheFile)
{
    const QByteArray pdf = textOnPageThree();
    QStringList texts;
    // Page numbers start at 1, so texts[2] is page three.
    for (int page = 1; page <= 5; ++page)
        texts << readPageText(ctx(), PdfSource{"r.pdf", pdf}, page);
    ASSERT_TRUE(texts[2].contains("Quarterly"));
    // The four pages without text each contribute an empty string instead of being dropped.
    ASSERT_EQ(texts.count(QString()), 4) << "the empty pages stay as empty texts";
    // Tables are read as the page lays its lines out.
    const QStringList laidOut = readLaidOutPageTexts(ctx(), PdfSource{"r.pdf", pdf}, ignoreProgress);

    const struct {
        QString target;
        QString name;
        QByteArray bytes;
    } cases[] = {
        {"txt", "Report.v2.txt", buildPlainText(texts).toUtf8()},
        {"markdown", "Report.v2.md", buildMarkdown(texts).toUtf8()},
        {"word", "Report.v2.docx", buildDocx(texts)},
        {"excel", "Report.v2.xlsx", buildXlsx(tableRowsFrom(laidOut))},
    };
    loadNow("Report.v2.pdf", pdf);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Saves are cleared for each target so every run is checked for exactly one save holding
        // one file.
        services->saves.clear();
        convert->setTarget(c.target);
        runToEnd();
        ASSERT_EQ(services->saves.size(), 1);
        ASSERT_EQ(services->saves[0].size(), 1);
        EXPECT_EQ(services->saves[0][0].name, c.name);
        EXPECT_EQ(contentOf(services->saves[0][0].bytes), contentOf(c.bytes));
        // EF BB BF is the UTF-8 byte-order mark, which the saved file must not begin with.
        EXPECT_FALSE(services->saves[0][0].bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    }
    EXPECT_TRUE(services->notices.isEmpty());
    // One saved message per target gives four in total.
    ASSERT_EQ(services->savedMessages.size(), 4);
    EXPECT_TRUE(services->savedMessages[0].startsWith("Converted file saved."));
}

// A table set as typesetters do, each cell a text object of its own and
// column after column, under a title and over a note: in the workbook each
// row of the table is a row with its cells in their columns.
TEST_F(ConvertTest, ExcelPutsEachTableRowInOneRowWithACellPerColumn)
{
    const double size = 10;
    // Columns sit at x 50, 150 and 260, and rows at y 300, 286 and 272, 14 points apart. The title
    // at 340 and the note at 240 become their own rows, 1 and 5.
    loadNow("prices.pdf", fixtures::textPages({{400, 400, 0, {
        {50, 340, 14, "Price list"},
        {50, 300, size, "Item"}, {50, 286, size, "Gnat"}, {50, 272, size, "Emu"},
        {150, 300, size, "Unit"}, {150, 286, size, "per gram"}, {150, 272, size, "stuffed"},
        {260, 300, size, "Price"}, {260, 286, size, "13.65"}, {260, 272, size, "33.33"},
        {50, 240, size, "prices as of today"},
    }}}));
    convert->setTarget("excel");
    runToEnd();
    ASSERT_EQ(services->saves.size(), 1);
    const std::map<QString, QString> expected{
        {"A1", "Price list"},
        {"A2", "Item"}, {"B2", "Unit"}, {"C2", "Price"},
        {"A3", "Gnat"}, {"B3", "per gram"}, {"C3", "13.65"},
        {"A4", "Emu"}, {"B4", "stuffed"}, {"C4", "33.33"},
        {"A5", "prices as of today"},
    };
    EXPECT_EQ(sheetCells(services->saves[0][0].bytes), expected);
}

TEST_F(ConvertTest, SlidesCarryEachPagesOwnSizeAndThePresentationIsSaved)
{
    // Displayed sizes: the rotated page is 200 x 300 on screen.
    const QByteArray pdf = fixtures::pages({{595.28, 841.89}, {300, 200, 90}, {720, 405}});
    QList<std::pair<int, int>> progress;
    const QList<SlideImage> slides =
        renderSlides(ctx(), PdfSource{"mixed.pdf", pdf}, [&](int done, int total) { progress << std::pair{done, total}; });
    ASSERT_EQ(slides.size(), 3);
    const double sizes[3][2] = {{595.28, 841.89}, {200, 300}, {720, 405}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(slides[i].widthPt, sizes[i][0], 0.01);
        EXPECT_NEAR(slides[i].heightPt, sizes[i][1], 0.01);
        const QImage picture = QImage::fromData(slides[i].jpeg, "JPEG");
        // The two-pixel tolerance allows rounding: 595.28 points gives about 1190.6, so the width
        // must fall between about 1188.6 and 1192.6.
        EXPECT_NEAR(picture.width(), 2 * sizes[i][0], 2) << "two pixels per point";
        EXPECT_NEAR(picture.height(), 2 * sizes[i][1], 2);
    }
    EXPECT_EQ(progress.last(), (std::pair{3, 3}));

    loadNow("mixed.pdf", pdf);
    convert->setTarget("pptx");
    runToEnd();
    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(services->saves[0][0].name, "mixed.pptx");
    EXPECT_TRUE(services->saves[0][0].bytes.startsWith("PK"));
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(ConvertTest, TheTargetHoldsWhileBusyAndAcrossLoads)
{
    loadNow("a.pdf", textOnPageThree());
    convert->setTarget("txt");
    services->dialogs.saveAnswer = std::nullopt; // cancelled: nothing, not busy afterwards
    // With the dialog cancelled, the run still starts. A target change while it is busy is
    // ignored, and the progress line starts at page 0 of 5.
    convert->run();
    convert->setTarget("excel");
    EXPECT_EQ(convert->target(), "txt");
    EXPECT_EQ(convert->progressText(), "Processing 0 of 5…");
    ASSERT_TRUE(waitFor([&] { return !convert->busy(); }));
    EXPECT_TRUE(services->savedMessages.isEmpty());
    EXPECT_TRUE(services->notices.isEmpty());
    // A new file keeps the chosen target, and the status shows the new name.
    loadNow("b.pdf", fixtures::simple(1));
    EXPECT_EQ(convert->target(), "txt");
    EXPECT_EQ(convert->status(), "b.pdf");
}

// --- Compare ---

namespace {

// Compares with the lists a test gives, finished by hand.
class ScriptedCompare : public CompareController {
public:
    using CompareController::CompareController;
    // Shared so that the future handed to the controller and the test's finish use the same
    // promise. Each compare call replaces it.
    std::shared_ptr<QPromise<QList<PageDifference>>> promise;
    // The controller's progress callback is kept so the test can report progress itself, even from
    // another thread.
    CompareProgress progress;
    int calls = 0;

    // Delivers the list as the run's only result. It is valid only after compare has run, while
    // promise is set.
    void finish(const QList<PageDifference> &list)
    {
        promise->addResult(list);
        promise->finish();
    }

protected:
    // Instead of comparing, this counts the call and returns a future that stays unfinished until
    // finish, so the controller remains busy.
    WorkerFuture<QList<PageDifference>> compare(const PdfSource &, const PdfSource &, CompareProgress onProgress) override
    {
        ++calls;
        progress = std::move(onProgress);
        promise = std::make_shared<QPromise<QList<PageDifference>>>();
        promise->start();
        return testWork(promise->future());
    }
};

// A changed page carries picture bytes. A missing page has ratio 1.0, no picture, and the flag
// marking it as in one file only.
PageDifference changed(int page, double ratio) { return {page, ratio, QByteArray("jpeg"), false}; }
PageDifference missing(int page) { return {page, 1.0, std::nullopt, true}; }

// Joins each card's title and label as "title: label", in card order.
QStringList labels(const CompareController &c)
{
    QStringList out;
    for (const QVariant &card : c.cards())
        out << card.toMap().value("title").toString() + ": " + card.toMap().value("label").toString();
    return out;
}

} // namespace

TEST_F(ToolTest, CompareListsMissingPagesAndRatiosAboveTheThreshold)
{
    const struct {
        const char *reason;
        QList<PageDifference> results;
        QString summary;
        QStringList cards;
    } cases[] = {
        {"at the threshold: not listed", {changed(1, 0.0005)}, "No differences were found.", {}},
        {"just above: the smallest percentage", {changed(1, 0.0006)}, "1 of 1 pages have changes.",
         {"Page 1: 0.1% changed"}},
        {"3 against 5 pages", {changed(1, 0), changed(2, 0.12345), changed(3, 0), missing(4), missing(5)},
         "3 of 5 pages have changes.",
         {"Page 2: 12.3% changed", "Page 4: Only exists in one file", "Page 5: Only exists in one file"}},
        {"a whole page", {changed(1, 1.0)}, "1 of 1 pages have changes.", {"Page 1: 100.0% changed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        ScriptedCompare compare(services);
        // The tile bytes "x" and "y" are never read, because ScriptedCompare does not compare.
        compare.choose(0, {"a.pdf", "x"});
        compare.choose(1, {"b.pdf", "y"});
        compare.run();
        compare.finish(c.results);
        ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
        EXPECT_TRUE(compare.hasResults());
        EXPECT_EQ(compare.summary(), c.summary);
        EXPECT_EQ(compare.hasChanges(), !c.cards.isEmpty());
        EXPECT_EQ(labels(compare), c.cards);
        // Each card's picture is the same row of the pictures, read there in C++.
        const QVariantList cards = compare.cards();
        // The pictures model has one row per card in the same order. A card claims a picture
        // exactly when its row's UserRole bytes are non-empty.
        ASSERT_EQ(compare.pictures()->rowCount(), cards.size());
        for (int row = 0; row < cards.size(); ++row) {
            const QByteArray image = compare.pictures()->index(row, 0).data(Qt::UserRole).toByteArray();
            EXPECT_EQ(cards[row].toMap().value("hasPicture").toBool(), !image.isEmpty()) << row;
        }
    }

    // The summary and labels follow the language at run time. Page 3, with ratio 0, is left out,
    // giving 2 of 3.
    L10n::instance().setLanguage("es");
    ScriptedCompare compare(services);
    compare.choose(0, {"a.pdf", "x"});
    compare.choose(1, {"b.pdf", "y"});
    compare.run();
    compare.finish({changed(1, 0.5), missing(2), changed(3, 0)});
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
    EXPECT_EQ(compare.summary(), "2 de 3 páginas tienen cambios.");
    EXPECT_EQ(labels(compare), (QStringList{"Página 1: 50.0% cambió", "Página 2: Solo existe en un archivo"}));
}

TEST_F(ToolTest, CompareRealDocumentsIdenticalAndOfDifferentLength)
{
    // A real comparison of two identical two-page files finds nothing and gives no cards.
    CompareController compare(services);
    compare.choose(0, {"a.pdf", fixtures::simple(2)});
    compare.choose(1, {"b.pdf", fixtures::simple(2)});
    compare.run();
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
    EXPECT_EQ(compare.summary(), "No differences were found.");
    EXPECT_TRUE(compare.cards().isEmpty());

    compare.choose(0, {"three.pdf", fixtures::simple(3)});
    compare.choose(1, {"five.pdf", fixtures::simple(5)});
    compare.run();
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
    // Against three pages, pages 4 and 5 of the five-page file exist in one file only. pageTotal
    // takes the longer count, 5.
    EXPECT_EQ(compare.summary(), "2 of 5 pages have changes.");
    EXPECT_EQ(labels(compare), (QStringList{"Page 4: Only exists in one file", "Page 5: Only exists in one file"}));
    EXPECT_EQ(compare.pageTotal(), 5);
    EXPECT_TRUE(services->notices.isEmpty());
}

TEST_F(ToolTest, CompareTakesADamagedFileAndReportsItOnlyWhenRun)
{
    // Picked without a look inside; the hand-off's slot fills the first tile,
    // the seeds are not read.
    services->seeds = {NamedBytes{"seed.pdf", fixtures::simple(1)}};
    CompareController compare(services);
    compare.start();
    runQueuedWork();
    EXPECT_EQ(compare.firstName(), "");

    // The picked file is not a valid PDF, yet the pick takes it without a notice. ready stays
    // false until both tiles hold files.
    services->dialogs.openAnswer = {file("broken.pdf", "%PDF-1.7 not really")};
    compare.pick(1);
    ASSERT_TRUE(waitFor([&] { return compare.secondName() == "broken.pdf"; }));
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_FALSE(compare.ready());
    compare.choose(0, {"good.pdf", fixtures::simple(1)});
    ASSERT_TRUE(compare.ready());

    compare.run();
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
    // The damage is reported only when running, with the file's name. No results are kept, and
    // both names stay.
    EXPECT_EQ(services->notices,
              QStringList{"Could not read \"broken.pdf\": the file is damaged or unsupported."});
    EXPECT_FALSE(compare.hasResults());
    EXPECT_EQ(compare.firstName(), "good.pdf");
    EXPECT_EQ(compare.secondName(), "broken.pdf");
}

TEST_F(ToolTest, CompareResultsStayWhenATileChangesAndClearWhenTheNextRunStarts)
{
    // The bytes are never parsed, since the comparison is scripted; start moves them from the slot
    // to the first tile.
    services->slot = NamedBytes{"handed.pdf", "bytes"};
    ScriptedCompare compare(services);
    compare.start();
    ASSERT_TRUE(waitFor([&] { return compare.firstName() == "handed.pdf"; }));
    EXPECT_FALSE(services->slot.has_value());
    compare.choose(1, {"b.pdf", "y"});
    compare.run();
    // Before any progress arrives, the label reads 0 of 0.
    EXPECT_EQ(compare.actionText(), "Processing 0 of 0…");
    // A second run while busy is ignored, so compare was called once.
    compare.run(); // busy: nothing
    EXPECT_EQ(compare.calls, 1);
    // The stored callback is called from another thread, as a worker would call it. The test then
    // waits for the label instead of reading it at once.
    std::thread([p = compare.progress] { p(2, 7); }).join();
    ASSERT_TRUE(waitFor([&] { return compare.actionText() == "Processing 2 of 7…"; }));
    // While busy, picking a tile opens no dialog.
    compare.pick(0); // busy: no dialog
    EXPECT_TRUE(services->dialogs.openRequests.isEmpty());
    compare.finish({missing(1)});
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
    EXPECT_EQ(compare.actionText(), "Compare");

    services->dialogs.openAnswer = {file("other.pdf", fixtures::simple(1))};
    compare.pick(0);
    ASSERT_TRUE(waitFor([&] { return compare.firstName() == "other.pdf"; }));
    ASSERT_EQ(services->dialogs.openRequests.size(), 1);
    // Changing a tile keeps the old results on screen.
    EXPECT_TRUE(compare.hasResults()) << "results stay until the next comparison";

    // A new run clears the results at once. The progress total stays at 7 from the earlier run
    // until new progress arrives.
    compare.run();
    EXPECT_FALSE(compare.hasResults());
    EXPECT_EQ(compare.actionText(), "Processing 0 of 7…") << "the total keeps its last value";
    // Finishing with an empty list ends the run, so the controller is not left busy.
    compare.finish({});
    ASSERT_TRUE(waitFor([&] { return !compare.busy(); }));
}

// --- Office to PDF ---

namespace {

class OfficeTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        office = std::make_unique<OfficeToPdfController>(services);
    }
    std::unique_ptr<OfficeToPdfController> office;
};

} // namespace

TEST_F(OfficeTest, DropsTakeTheFirstAcceptedExtensionInAnyCase)
{
    const struct {
        const char *reason;
        QStringList names;
        QString taken; // empty: nothing
    } cases[] = {
        {"capitals", {"REPORT.DOCX"}, "REPORT.DOCX"},
        {"the old Word format is not read", {"old.doc"}, ""},
        {"PDFs are not this screen's", {"a.pdf", "notes.md"}, "notes.md"},
        {"the first accepted in drop order", {"b.xlsx", "c.pptx"}, "b.xlsx"},
        {"only the last extension counts", {"d.txt.zip", "e.TXT"}, "e.TXT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // A fresh controller for each case, so an earlier load cannot count.
        office = std::make_unique<OfficeToPdfController>(services);
        QList<QUrl> urls;
        for (const QString &name : c.names)
            urls << file(name, "content");
        // The drop must end the drag state even when no file is taken.
        office->dragEntered();
        office->dropDocuments(urls);
        EXPECT_FALSE(office->dragging());
        if (c.taken.isEmpty()) {
            // When nothing is accepted, draining queued work shows that nothing loads later
            // either.
            runQueuedWork();
            EXPECT_FALSE(office->loaded());
        } else {
            ASSERT_TRUE(waitFor([&] { return office->loaded(); }));
            EXPECT_EQ(office->fileName(), c.taken);
            EXPECT_TRUE(office->ready());
        }
    }
    // The placeholder content would fail to convert, so an empty notice list shows that files are
    // only checked when run.
    EXPECT_TRUE(services->notices.isEmpty()) << "nothing is examined before converting";
}

TEST_F(OfficeTest, TheInfoLineFollowsTheExtensionAndThePickAsksForTheFiveKinds)
{
    const AppLocalizations &t = L10n::instance().current();
    // With no file, the general info line is shown and the screen is not ready.
    EXPECT_EQ(office->info(), t.officeGeneralInfo()) << "no file";
    EXPECT_FALSE(office->ready());
    const struct {
        QString name;
        QString info;
    } cases[] = {
        {"Budget.xlsx", t.officeSheetInfo()},
        {"BUDGET.XLSX", t.officeSheetInfo()},
        {"notes.md", t.officeGeneralInfo()},
        {"talk.pptx", t.officeGeneralInfo()},
    };
    for (const auto &c : cases) {
        services->dialogs.openAnswer = {file(c.name, "0123456789")};
        office->pickDocument();
        ASSERT_TRUE(waitFor([&] { return office->fileName() == c.name; }));
        EXPECT_EQ(office->info(), c.info) << c.name.toStdString();
        // "0123456789" is ten bytes, shown as "10 B".
        EXPECT_EQ(office->fileDetail(), "10 B");
    }
    // The last open dialog offered exactly these five extensions.
    EXPECT_EQ(services->dialogs.openRequests.last().nameFilter,
              FileChooser::nameFilter(FileChooser::FileType::custom, {"docx", "xlsx", "pptx", "txt", "md"}));
}

TEST_F(OfficeTest, ADamagedSpreadsheetGivesTheNoticeWithItsName)
{
    // The bytes start with the zip signature but hold no workbook. The pick loads it, and the
    // failure appears only on run, naming the file.
    services->dialogs.openAnswer = {file("broken.xlsx", "PK\x03\x04 not a workbook")};
    office->pickDocument();
    ASSERT_TRUE(waitFor([&] { return office->loaded(); }));
    office->run();
    ASSERT_TRUE(waitFor([&] { return !office->busy(); }));
    EXPECT_EQ(services->notices,
              QStringList{"Could not read \"broken.xlsx\". Check that it is a valid file."});
    EXPECT_TRUE(services->saves.isEmpty());
    EXPECT_EQ(office->fileName(), "broken.xlsx");
}

TEST_F(OfficeTest, ADropWhileBusyReplacesTheFileAndTheRunKeepsItsOwn)
{
    services->dialogs.openAnswer = {file("first.txt", "Alpha line from the first file")};
    office->pickDocument();
    ASSERT_TRUE(waitFor([&] { return office->loaded(); }));
    office->run();
    ASSERT_TRUE(office->busy());
    // A drop during a run replaces the loaded file, but the run finishes with the file it started
    // with and saves first.pdf.
    office->dropDocuments({file("second.md", "# Second")});
    ASSERT_TRUE(waitFor([&] { return office->fileName() == "second.md" && !office->busy(); }));

    ASSERT_EQ(services->saves.size(), 1);
    EXPECT_EQ(services->saves[0][0].name, "first.pdf");
    // The saved PDF gets an empty problem report from the qpdf check and carries the first file's
    // text.
    EXPECT_EQ(pdftools::qpdfProblems(services->saves[0][0].bytes), "");
    EXPECT_TRUE(pdftools::textOf(services->saves[0][0].bytes).contains("Alpha line"));
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages[0].startsWith("Done. File saved."));
    EXPECT_TRUE(services->notices.isEmpty());
}
