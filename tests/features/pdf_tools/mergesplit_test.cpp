/*
 * Tests the merge and split screens, MergeController and SplitController, along with the list-move
 * helpers behind the merge list, all over FakeToolServices. Fixture PDFs encode each page's number
 * in its width, so pageNumbersOf can read back which input pages an output holds and in what
 * order. ScreenTest builds a screen with English text in SetUp. MergeScreenTest adds a hand-off
 * helper, HeldMerge lets a test finish or fail a merge by hand, and SplitScreenTest loads a file
 * and reads back the files a run wrote. Each test waits for the screen's asynchronous loading or
 * its busy flag to settle before checking rows, dialogs and saved messages.
 */
#include "l10n/applocalizations.h"
#include "core/formatting.h"
#include "features/pdf_tools/dedicated/mergecontroller.h"
#include "features/pdf_tools/dedicated/splitcontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/listmove.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "features/pdf_tools/domain/pdftoolexception.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// Pages told apart by their width: page i of `count` is 100 + i points wide.
QByteArray numbered(int count, int first = 1)
{
    // The width is 100 + first + i points for 0-based i, with a height of 200. For example,
    // numbered(3, 4) gives widths 104, 105 and 106, which read back as pages 4, 5 and 6.
    std::vector<fixtures::PageSpec> specs;
    for (int i = 0; i < count; ++i)
        specs.push_back({double(100 + first + i), 200});
    return fixtures::pages(specs);
}

// The numbers of a document's pages, as numbered() made them.
QList<int> pageNumbersOf(const QByteArray &pdf)
{
    // Opens the bytes with the engine on the calling thread and undoes numbered(): a page 104
    // points wide reads as 4. qRound absorbs small size rounding.
    auto &context = pdf::EngineContext::forThisThread();
    const pdf::EngineDocument doc = pdf::EngineDocument::openBytes(context, pdf, QStringLiteral("check"));
    QList<int> numbers;
    for (int i = 0; i < doc.pageCount(); ++i)
        numbers << qRound(doc.pageSize(i).width()) - 100;
    return numbers;
}

// The row names as the model exposes them through NameRole, in row order.
QStringList namesOf(const MergeListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), MergeListModel::NameRole).toString();
    return names;
}

// A merge the test finishes by hand, keeping the sources it was given.
class HeldMerge : public MergeController {
public:
    using MergeController::MergeController;
    // The sources given to each merge() call, in call order, so a test can check which rows a run
    // used.
    QList<QList<PdfSource>> runs;
    std::shared_ptr<QPromise<MergeOutput>> promise;

protected:
    // Replaces the real merge. It records the sources, starts a new promise, and returns that
    // promise's future, so the merge ends only when the test adds a result or an exception.
    WorkerFuture<MergeOutput> merge(const QList<PdfSource> &sources) override
    {
        runs << sources;
        promise = std::make_shared<QPromise<MergeOutput>>();
        promise->start();
        return testWork(promise->future());
    }
};

// A screen over the fake services, in English.
template <typename Screen> class ScreenTest : public ::testing::Test {
protected:
    // Each test gets a fresh fake and screen. The fake is shared, so a test can build extra
    // screens over it.
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        screen = std::make_unique<Screen>(services);
    }
    // Writes `bytes` into the temporary folder and returns a file URL, the kind an open dialog or
    // a drop would give.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(tools::writeFile(dir, name, bytes));
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<Screen> screen;
};

class MergeScreenTest : public ScreenTest<MergeController> {
protected:
    // Adds documents as the hand-off does and waits until all are listed.
    void handOver(MergeController &screen, const QList<NamedBytes> &documents)
    {
        services->seeds = documents;
        screen.start();
        ASSERT_TRUE(waitFor([&] { return screen.count() == documents.size(); }));
    }
};

} // namespace

TEST(ListMove, MovesCountTheNewPlaceWithoutTheMovedItem)
{
    const struct {
        int from, to;
        QString after; // of "ABCD"; empty: nothing moves
        int destination; // beginMoveRows' destination row
    } cases[] = {
        {0, 2, "BCAD", 3},  // down: the row before which it lands, counted with it still in place
        {0, 3, "BCDA", 4},
        {3, 0, "DABC", 0},
        {2, 1, "ACBD", 1},
        {1, 2, "ACBD", 3},
        {1, 1, "", -1},     // lands where it was
        {4, 0, "", -1},     // outside the list
        {0, 4, "", -1},
        {-1, 0, "", -1},
    };
    // Moving 0->2 on ABCD puts A before D. D is at row 3 while A still sits at row 0, so the
    // destination is 3. Upward moves use `to` unchanged, as 3->0 giving 0 shows. Out-of-range
    // moves and moves onto the same spot return false and leave the list as it was.
    for (const auto &c : cases) {
        QList<QChar> list{'A', 'B', 'C', 'D'};
        const bool moved = moveItem(list, c.from, c.to);
        EXPECT_EQ(moved, !c.after.isEmpty()) << c.from << "->" << c.to;
        EXPECT_EQ(QString(list.constData(), list.size()), c.after.isEmpty() ? "ABCD" : c.after) << c.from << "->" << c.to;
        if (moved) {
            EXPECT_EQ(moveDestinationRow(c.from, c.to), c.destination) << c.from << "->" << c.to;
        }
    }
}

// The slot comes first and is emptied. Every seed follows, in order.
TEST_F(MergeScreenTest, HandOffListsTheSlotThenEverySeedAndWaitsForASecondPdf)
{
    services->slot = NamedBytes{"viewer.pdf", fixtures::simple(3)};
    services->seeds = {NamedBytes{"seed1.pdf", fixtures::simple(1)}, NamedBytes{"seed2.pdf", fixtures::simple(2)}};
    screen->start();
    ASSERT_TRUE(waitFor([&] { return screen->count() == 3; }));
    EXPECT_FALSE(services->slot);
    EXPECT_EQ(namesOf(*screen->entries()), (QStringList{"viewer.pdf", "seed1.pdf", "seed2.pdf"}));
    // 3 + 1 + 2 gives 6 pages.
    EXPECT_EQ(screen->status(), "3 PDFs · 6 pages");
    const QModelIndex first = screen->entries()->index(0);
    // DetailRole shows the page count, then the formatted byte size.
    EXPECT_EQ(first.data(MergeListModel::DetailRole).toString(), "3 pages · " + formatBytes(fixtures::simple(3).size()));
    EXPECT_EQ(screen->entries()->index(1).data(MergeListModel::DetailRole).toString().left(8), "1 page ·");
    // PositionRole is 1-based, so the third row shows 3.
    EXPECT_EQ(screen->entries()->index(2).data(MergeListModel::PositionRole).toInt(), 3);

    // Opened from the viewer alone: one row, the action off and the hint on.
    services->slot = NamedBytes{"viewer.pdf", fixtures::simple(3)};
    services->seeds.clear();
    // A second controller over the same fake, which takes the slot refilled just above.
    MergeController fromViewer(services);
    fromViewer.start();
    ASSERT_TRUE(waitFor([&] { return fromViewer.count() == 1; }));
    EXPECT_FALSE(fromViewer.ready());
    EXPECT_EQ(fromViewer.hint(), "Add at least two PDFs to merge them.");
    EXPECT_EQ(fromViewer.actionLabel(), "Merge 1 PDF");
    EXPECT_EQ(fromViewer.status(), "1 PDFs · 3 pages") << "the plural stands for one too";

    // From the catalog: nothing, and the same words for none.
    MergeController empty(services);
    empty.start();
    runQueuedWork();
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.status(), "0 PDFs · 0 pages");
    EXPECT_EQ(empty.actionLabel(), "Merge 0 PDFs");

    // Texts follow the language when read, including through the index `first` obtained earlier.
    L10n::instance().setLanguage("es");
    EXPECT_EQ(screen->status(), "3 PDF · 6 páginas");
    EXPECT_EQ(screen->actionLabel(), "Unir 3 PDF");
    EXPECT_EQ(first.data(MergeListModel::DetailRole).toString(), "3 páginas · " + formatBytes(fixtures::simple(3).size()));
    EXPECT_EQ(fromViewer.hint(), "Agrega al menos dos PDF para unirlos.");
    L10n::instance().setLanguage("en");
}

TEST_F(MergeScreenTest, MovesReorderTheListTheViewAndTheOutputsName)
{
    handOver(*screen, {NamedBytes{"A.pdf", numbered(1, 1)}, NamedBytes{"B.pdf", numbered(1, 2)},
                      NamedBytes{"C.pdf", numbered(1, 3)}, NamedBytes{"D.pdf", numbered(1, 4)}});
    // A view's copy of the rows, kept by the move signals alone: a wrong
    // destination row leaves it out of step with the list.
    QStringList view = namesOf(*screen->entries());
    // Mirrors a view reacting to rowsMoved: it inserts a copy at the destination, then removes the
    // original, which has shifted down by one if the copy went above it. For 3->0, D is inserted
    // at 0 and removed at 4.
    QObject::connect(screen->entries(), &QAbstractItemModel::rowsMoved, screen.get(),
                     [&](const QModelIndex &, int start, int, const QModelIndex &, int destination) {
                         view.insert(destination, view.at(start));
                         view.removeAt(destination < start ? start + 1 : start);
                     });
    const struct {
        int from, to;
        QStringList after;
    } cases[] = {
        {0, 2, {"B.pdf", "C.pdf", "A.pdf", "D.pdf"}},
        {2, 2, {"B.pdf", "C.pdf", "A.pdf", "D.pdf"}}, // lands where it was
        {3, 0, {"D.pdf", "B.pdf", "C.pdf", "A.pdf"}},
        {0, 3, {"B.pdf", "C.pdf", "A.pdf", "D.pdf"}},
    };
    for (const auto &c : cases) {
        screen->move(c.from, c.to);
        EXPECT_EQ(namesOf(*screen->entries()), c.after) << c.from << "->" << c.to;
        EXPECT_EQ(view, c.after) << c.from << "->" << c.to;
    }
    // After the moves, B.pdf is first and its PositionRole reads 1. RowKeyRole carries the file's
    // name and byte size.
    EXPECT_EQ(screen->entries()->index(0).data(MergeListModel::PositionRole).toInt(), 1);
    EXPECT_EQ(screen->entries()->index(0).data(MergeListModel::RowKeyRole).toString(),
              "B.pdf-0-" + QString::number(numbered(1, 2).size()));

    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("out.pdf"));
    screen->run();
    EXPECT_TRUE(screen->busy());
    // Both edits are ignored while the merge runs, so the list stays as the last case left it.
    screen->move(0, 3); // ignored while busy
    screen->remove(0);
    EXPECT_EQ(namesOf(*screen->entries()), cases[3].after);
    ASSERT_TRUE(waitFor([&] { return !screen->busy(); }));
    ASSERT_EQ(services->dialogs.saveRequests.size(), 1);
    // The proposed name is built from the first row's base name.
    EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, "B_unido.pdf");
    QFile out(dir.filePath("out.pdf"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray merged = out.readAll();
    // Output pages follow list order: B, C, A and D carry pages 2, 3, 1 and 4.
    EXPECT_EQ(pageNumbersOf(merged), (QList<int>{2, 3, 1, 4}));
    EXPECT_EQ(pdftools::qpdfProblems(merged), "");
    EXPECT_EQ(services->savedMessages,
              QStringList{"Merged PDF saved (4 pages).\nSaved to " + QFileInfo(dir.path()).fileName()});
}

TEST_F(MergeScreenTest, PickingAddsTheGoodFilesInOrderAndTheSameFileTwice)
{
    // broken.pdf gets a notice and is skipped, while the other files keep their picked order.
    // one.pdf appears twice and is listed twice.
    services->dialogs.openAnswer = {file("one.pdf", numbered(3, 1)), file("broken.pdf", "%PDF-1.7 broken"),
                                    file("two.pdf", numbered(5, 4)), file("one.pdf", numbered(3, 1))};
    screen->pick();
    ASSERT_TRUE(waitFor([&] { return screen->count() > 0; }));
    EXPECT_EQ(namesOf(*screen->entries()), (QStringList{"one.pdf", "two.pdf", "one.pdf"}));
    EXPECT_EQ(services->notices,
              QStringList{"Could not read \"broken.pdf\": the file is damaged or unsupported."});
    EXPECT_EQ(services->dialogs.openRequests.size(), 1);
    // All files come from one open dialog that allows multiple selection.
    EXPECT_TRUE(services->dialogs.openRequests.first().multiple);

    // Every file bad: notices, the list unchanged.
    services->notices.clear();
    // A password-protected file picked alone gives a notice and leaves the list at three rows.
    services->dialogs.openAnswer = {file("locked.pdf", fixtures::encrypted(fixtures::simple(1), "pw", "owner"))};
    screen->pick();
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(screen->count(), 3);

    // A file that cannot be read: its notice, and none of that call's files.
    services->notices.clear();
    // The missing second file fails the whole pick, so fine.pdf is not added either.
    services->dialogs.openAnswer = {file("fine.pdf", fixtures::simple(1)), QUrl::fromLocalFile(dir.filePath("gone.pdf"))};
    screen->pick();
    ASSERT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    runQueuedWork();
    EXPECT_EQ(services->notices, QStringList{"Could not read \"gone.pdf\": the file is damaged or unsupported."});
    EXPECT_EQ(screen->count(), 3);

    // 3 + 5 + 3 pages, the first file's pages twice.
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("all.pdf"));
    screen->run();
    ASSERT_TRUE(waitFor([&] { return !screen->busy(); }));
    QFile out(dir.filePath("all.pdf"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // numbered(3, 1) gives pages 1 to 3, numbered(5, 4) gives 4 to 8, and the repeated first file
    // adds 1 to 3 again.
    EXPECT_EQ(pageNumbersOf(out.readAll()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3}));
    EXPECT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages.first().startsWith("Merged PDF saved (11 pages)."));
}

TEST_F(MergeScreenTest, DropsAddEveryPdfAndRemovingBackToOneDisablesTheAction)
{
    screen->dragEntered();
    EXPECT_TRUE(screen->dragging());
    // The image is skipped without a notice, and second.PDF with its upper-case extension is kept.
    screen->drop({file("first.pdf", numbered(3)), file("photo.png", fixtures::jpeg({8, 8}, Qt::red, Qt::blue)),
                 file("second.PDF", numbered(5))});
    EXPECT_FALSE(screen->dragging());
    ASSERT_TRUE(waitFor([&] { return screen->count() == 2; }));
    EXPECT_EQ(namesOf(*screen->entries()), (QStringList{"first.pdf", "second.PDF"}));
    EXPECT_TRUE(services->notices.isEmpty());
    EXPECT_TRUE(screen->ready());
    EXPECT_EQ(screen->hint(), "");
    EXPECT_EQ(screen->actionLabel(), "Merge 2 PDFs");
    // 3 + 5 gives 8 pages.
    EXPECT_EQ(screen->totalPages(), 8);

    screen->remove(0);
    EXPECT_EQ(namesOf(*screen->entries()), QStringList{"second.PDF"});
    EXPECT_EQ(screen->entries()->index(0).data(MergeListModel::PositionRole).toInt(), 1);
    EXPECT_FALSE(screen->ready());
    EXPECT_EQ(screen->hint(), "Add at least two PDFs to merge them.");
    screen->run();
    // With one row, run() starts nothing.
    EXPECT_FALSE(screen->busy()) << "one PDF does not merge";
}

TEST_F(MergeScreenTest, RowsDroppedDuringAMergeAreListedButNotMerged)
{
    // A HeldMerge over the shared fake. The fixture's own screen is not used here.
    HeldMerge held(services);
    handOver(held, {NamedBytes{"a.pdf", numbered(3)}, NamedBytes{"b.pdf", numbered(5)}});
    services->dialogs.saveAnswer = QUrl::fromLocalFile(dir.filePath("ab.pdf"));
    held.run();
    ASSERT_TRUE(held.busy());
    // A drop that arrives while busy is listed, but the merge already has its sources.
    held.drop({file("late.pdf", numbered(2))});
    ASSERT_TRUE(waitFor([&] { return held.count() == 3; })) << "drops append while busy";
    // The result reports 8 pages, and the saved message uses that figure, not the total of the
    // three rows.
    held.promise->addResult(MergeOutput{numbered(8), 8});
    held.promise->finish();
    ASSERT_TRUE(waitFor([&] { return !held.busy(); }));
    ASSERT_EQ(held.runs.size(), 1);
    ASSERT_EQ(held.runs.first().size(), 2);
    EXPECT_EQ(held.runs.first().at(1).name, "b.pdf");
    EXPECT_EQ(services->savedMessages.size(), 1);
    EXPECT_TRUE(services->savedMessages.first().startsWith("Merged PDF saved (8 pages)."))
        << "the late row's pages are not counted";

    // A failed merge: its notice, busy cleared, the list as it was.
    held.run();
    held.promise->setException(std::make_exception_ptr(PdfToolException(PdfToolFailure::unreadable, "b.pdf")));
    held.promise->finish();
    ASSERT_TRUE(waitFor([&] { return !held.busy(); }));
    EXPECT_EQ(services->notices.last(), "Could not read \"b.pdf\": the file is damaged or unsupported.");
    EXPECT_EQ(held.count(), 3);
}

namespace {

class SplitScreenTest : public ScreenTest<SplitController> {
protected:
    void loadNow(SplitController &screen, const QString &name, const QByteArray &bytes)
    {
        // A single seed. start() loads it asynchronously, so this waits for loaded().
        services->seeds = {NamedBytes{name, bytes}};
        screen.start();
        ASSERT_TRUE(waitFor([&] { return screen.loaded(); }));
    }
    // The files written into `folder`, by name, with their page numbers.
    static QMap<QString, QList<int>> written(const QString &folder)
    {
        QMap<QString, QList<int>> files;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files.insert(info.fileName(), pageNumbersOf(file.readAll()));
        }
        return files;
    }
};

} // namespace

// "8-" runs to the last page, "-2" starts at page 1, and "9-9" is named as a single page. Extract
// makes one file with pages in typed order, repeats included. Each makes one file per page, with
// unpadded numbers.
TEST_F(SplitScreenTest, EachModeWritesTheNamedFilesAndSaysHowMany)
{
    const struct {
        const char *reason;
        int pages;
        SplitController::Mode mode;
        QString text;
        QString label;
        QMap<QString, QList<int>> files; // one file: through Save-as
        QString saved;
    } cases[] = {
        {"a range and an open end", 10, SplitController::Mode::Ranges, "1-3; 8-", "Create 2 files",
         {{"base_1-3.pdf", {1, 2, 3}}, {"base_8-10.pdf", {8, 9, 10}}}, "2 files saved"},
        {"one page, one file", 10, SplitController::Mode::Ranges, "5", "Create 1 file", {{"base_5.pdf", {5}}},
         "1 file saved"},
        {"a leading dash starts at 1", 10, SplitController::Mode::Ranges, " -2 ,9-9", "Create 2 files",
         {{"base_1-2.pdf", {1, 2}}, {"base_9.pdf", {9}}}, "2 files saved"},
        {"extract keeps typed order and repeats", 10, SplitController::Mode::Extract, "3, 1-2, 3", "Extract pages",
         {{"base_extracto.pdf", {3, 1, 2, 3}}}, "1 file saved"},
        {"every page, no padding", 12, SplitController::Mode::Each, "", "Split into 12 files",
         {{"base_p1.pdf", {1}},  {"base_p2.pdf", {2}},   {"base_p3.pdf", {3}},   {"base_p4.pdf", {4}},
          {"base_p5.pdf", {5}},  {"base_p6.pdf", {6}},   {"base_p7.pdf", {7}},   {"base_p8.pdf", {8}},
          {"base_p9.pdf", {9}},  {"base_p10.pdf", {10}}, {"base_p11.pdf", {11}}, {"base_p12.pdf", {12}}},
         "12 files saved"},
        {"one page in each mode: Save-as, and the plural", 1, SplitController::Mode::Each, "", "Split into 1 files",
         {{"base_p1.pdf", {1}}}, "1 file saved"},
    };
    // Each case gets its own fake, folder and screen, so dialog and save records start empty. The
    // fixture's `screen` keeps the fake from SetUp.
    for (const auto &c : cases) {
        QTemporaryDir out;
        services = std::make_shared<FakeToolServices>();
        SplitController screen(services);
        loadNow(screen, "base.pdf", numbered(c.pages));
        screen.setMode(c.mode);
        screen.setRangeText(c.text);
        EXPECT_TRUE(screen.ready()) << c.reason;
        EXPECT_EQ(screen.actionLabel(), c.label) << c.reason;
        EXPECT_EQ(screen.rangeError(), "") << c.reason;
        services->dialogs.folderAnswer = QUrl::fromLocalFile(out.path());
        // Both answers are set: a single output goes through Save-as under its own name, and
        // several go through the folder dialog.
        services->dialogs.saveAnswer = QUrl::fromLocalFile(out.filePath(c.files.firstKey()));
        screen.run();
        ASSERT_TRUE(waitFor([&] { return !screen.busy(); })) << c.reason;
        // One file means one Save-as and no folder dialog; otherwise, the reverse.
        EXPECT_EQ(services->dialogs.saveRequests.size(), c.files.size() == 1 ? 1 : 0) << c.reason;
        EXPECT_EQ(services->dialogs.folderTitles.size(), c.files.size() == 1 ? 0 : 1) << c.reason;
        if (c.files.size() == 1) {
            EXPECT_EQ(services->dialogs.saveRequests.first().proposedName, c.files.firstKey()) << c.reason;
        }
        EXPECT_EQ(written(out.path()), c.files) << c.reason;
        ASSERT_EQ(services->savedMessages.size(), 1) << c.reason;
        // The message uses the singular "1 file saved" even where the Each label reads "1 files".
        EXPECT_TRUE(services->savedMessages.first().startsWith(c.saved + "\n")) << c.reason;
        EXPECT_EQ(screen.rangeText(), c.text) << "mode and text remain after a run";
        ASSERT_EQ(services->storedSaves.size(), 1) << c.reason;
        // Outputs are first written as files in a private folder that exists only for the run.
        // That folder must be gone once the save ends.
        const QFileInfo stored(services->storedSaves.first().first().path);
        EXPECT_FALSE(stored.dir().exists()) << "the run's private folder goes after the save";
    }
    // After the loop, `services` is the last case's fake, so only that case's output is checked
    // with qpdf.
    for (const auto &output : services->saves.first())
        EXPECT_EQ(pdftools::qpdfProblems(output.bytes), "");
}

TEST_F(SplitScreenTest, TextThatDoesNotParseShowsTheErrorAndDisablesTheAction)
{
    loadNow(*screen, "report.pdf", numbered(10));
    // Each mode needs no text, so the screen is ready as soon as a file loads.
    EXPECT_TRUE(screen->ready()) << "each is ready at once";
    screen->setMode(SplitController::Mode::Ranges);
    EXPECT_FALSE(screen->ready()) << "empty text";
    EXPECT_EQ(screen->rangeError(), "");
    EXPECT_EQ(screen->actionLabel(), "Create 0 files");
    EXPECT_EQ(screen->rangeHint(), "E.g.: 1-3, 4-6, 7-");

    // 0 and 11 fall outside pages 1 to 10, "4-2" runs backward, and the rest do not parse. All of
    // them give the same message, which names the page range.
    for (const QString text : {"0-2", "4-2", "11", "abc", "-", "1,,x"}) {
        screen->setRangeText(text);
        EXPECT_FALSE(screen->ready()) << text.toStdString();
        EXPECT_EQ(screen->rangeError(), "Invalid range. Use numbers between 1 and 10, for example 1-3, 5.")
            << text.toStdString();
        EXPECT_EQ(screen->outputCount(), 0) << text.toStdString();
    }
    // The text carries over to the new mode and is checked again, so "1,,x" is still invalid.
    screen->setMode(SplitController::Mode::Extract); // the text stays
    EXPECT_EQ(screen->rangeText(), "1,,x");
    EXPECT_EQ(screen->rangeHint(), "E.g.: 1, 3, 5-7");
    EXPECT_FALSE(screen->ready());
    screen->setRangeText("   ");
    EXPECT_EQ(screen->rangeError(), "") << "blank text is no error";
    EXPECT_FALSE(screen->ready());
    screen->run();
    EXPECT_FALSE(screen->busy());

    // Loading another file clears the text and keeps the mode.
    screen->setRangeText("2-3");
    services->seeds.clear();
    // Loading a new file resets the range text but keeps the mode.
    screen->load("other.pdf", numbered(4));
    ASSERT_TRUE(waitFor([&] { return screen->fileName() == "other.pdf"; }));
    EXPECT_EQ(screen->rangeText(), "");
    EXPECT_EQ(screen->mode(), SplitController::Mode::Extract);

    L10n::instance().setLanguage("es");
    screen->setRangeText("9");
    // The page range in the message follows the new four-page file.
    EXPECT_EQ(screen->rangeError(), "Rango no válido. Usa números entre 1 y 4, por ejemplo 1-3, 5.");
    screen->setMode(SplitController::Mode::Ranges);
    screen->setRangeText("1, 3");
    EXPECT_EQ(screen->actionLabel(), "Crear 2 archivos");
    screen->setMode(SplitController::Mode::Each);
    EXPECT_EQ(screen->actionLabel(), "Dividir en 4 archivos");
    L10n::instance().setLanguage("en");
}
