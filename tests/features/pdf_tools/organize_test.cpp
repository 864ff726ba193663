/*
 * Tests for OrganizeController: loading a PDF through fake services, reordering, turning and
 * removing page slots, resetting, saving, and releasing engine documents, plus a screen test that
 * drives the real app window. The OrganizeTest fixture builds a fresh controller for each test and
 * shares one FakeToolServices with it. The fake's dialogs.saveAnswer decides where save writes,
 * and its saves, savedMessages and notices record what happened. Loads, saves and document
 * releases finish asynchronously, so every check on them goes through waitFor. Saved files are
 * read back with pdfinfo through savedPages and checked with qpdf through pdftools.
 */
#include "l10n/applocalizations.h"
#include "features/pdf_tools/dedicated/organizecontroller.h"
#include "features/pdf_tools/faketoolservices.h"
#include "features/pdf_tools/toolinputnotifier.h"
#include "pdf/enginedocument.h"
#include "pdfview/pdfthumbnail.h"
#include "support/appwindowtest.h"
#include "support/fixtures.h"
#include "support/pdftools.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;
using zuvo::test::FakeToolServices;

namespace {

// One page of a saved file as pdfinfo sees it.
struct SavedPage {
    // Width in points, rounded from pdfinfo's size line; rotation stays 0 unless a rot line
    // follows.
    int width = 0;
    int rotation = 0;
    bool operator==(const SavedPage &) const = default;
};

std::vector<SavedPage> savedPages(const QString &path)
{
    // Asking for pages 1 to 9999 makes pdfinfo print a size and a rot line for every page instead
    // of only the first.
    const tools::Run info = tools::run("pdfinfo", {"-f", "1", "-l", "9999", path});
    std::vector<SavedPage> pages;
    const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x)");
    const QRegularExpression rot(R"(Page\s+\d+ rot:\s+(\d+))");
    for (const QString &line : QString::fromUtf8(info.out).split('\n')) {
        // Each size line starts a new page, e.g. "Page    2 size: 302 x 400 pts" gives width 302;
        // a rot line fills in the page before it, and a rot line with no page yet is dropped.
        if (const auto m = size.match(line); m.hasMatch())
            pages.push_back({qRound(m.captured(1).toDouble()), 0});
        else if (const auto r = rot.match(line); r.hasMatch() && !pages.empty())
            pages.back().rotation = r.captured(1).toInt();
    }
    return pages;
}

// Pages told apart by their widths: 301, 302, ...; page `rotated` at /Rotate 90.
QByteArray numberedPages(int count, int rotated = 0)
{
    std::vector<fixtures::PageSpec> specs;
    // Page numbers start at 1, so the default rotated = 0 turns no page; numberedPages(3, 1) gives
    // widths 301, 302 and 303 with the first at 90.
    for (int page = 1; page <= count; ++page)
        specs.push_back({300.0 + page, 400, page == rotated ? 90 : 0});
    return fixtures::pages(specs);
}

class OrganizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Status lines and messages are compared as English text.
        L10n::instance().setLanguage("en");
        services = std::make_shared<FakeToolServices>();
        // The controller gets the same services pointer, so the test reads what the controller
        // reported.
        organize = std::make_unique<OrganizeController>(services);
    }
    void loadNow(const QString &name, const QByteArray &bytes)
    {
        organize->load(name, bytes);
        // The check also compares the file name, because loaded() can still be true from an
        // earlier file.
        ASSERT_TRUE(waitFor([&] { return organize->loaded() && organize->fileName() == name; })) << name.toStdString();
    }
    QList<int> order() const
    {
        QList<int> pages;
        // Slot pages are 1-based page numbers of the loaded document, listed in grid order.
        for (const PageSlot &slot : organize->pageSlots()->pageSlots())
            pages << slot.page;
        return pages;
    }
    QList<int> turns() const
    {
        QList<int> all;
        for (const PageSlot &slot : organize->pageSlots()->pageSlots())
            all << slot.quarterTurns;
        return all;
    }
    // Saves into `dir` and gives the saved file's path.
    QString saveNow(const QString &name)
    {
        const QString path = dir.filePath(name);
        // The fake save dialog answers with this path, so the file lands in the fixture's
        // temporary directory.
        services->dialogs.saveAnswer = QUrl::fromLocalFile(path);
        organize->save();
        // busy() must be true right after save(), which shows the write runs asynchronously.
        EXPECT_TRUE(organize->busy());
        EXPECT_TRUE(waitFor([&] { return !organize->busy(); }));
        return path;
    }

    // The directory lives as long as the fixture, so saved files can still be read after saveNow
    // returns.
    QTemporaryDir dir;
    std::shared_ptr<FakeToolServices> services;
    std::unique_ptr<OrganizeController> organize;
};

} // namespace

TEST_F(OrganizeTest, MovesPutTheDraggedPageInThePlaceItWasDroppedOn)
{
    // from and to are 0-based slot indexes and order lists page numbers; e.g. 7 pages, from 1 to
    // 4: page 2 leaves index 1 and lands at index 4, giving 1 3 4 5 2 6 7. A target of 3 on 3
    // slots changes nothing.
    const struct {
        const char *reason;
        int pages, from, to;
        QList<int> order;
    } cases[] = {
        {"page 2 dropped on page 5", 7, 1, 4, {1, 3, 4, 5, 2, 6, 7}},
        {"page 6 dropped on page 2", 7, 5, 1, {1, 6, 2, 3, 4, 5, 7}},
        {"page 1 dropped on page 3 of 3", 3, 0, 2, {2, 3, 1}},
        {"a tile dropped on itself", 3, 1, 1, {1, 2, 3}},
        {"outside the list", 3, 0, 3, {1, 2, 3}},
    };
    for (const auto &c : cases) {
        // Each case gets its own name, e.g. 7 pages from 1 to 4 gives doc714.pdf, so loadNow
        // cannot pass on the previous case's file.
        loadNow(QString("doc%1.pdf").arg(c.pages * 100 + c.from * 10 + c.to), fixtures::simple(c.pages));
        // Checks every row signal the grid gets (a wrong move destination asserts).
        QAbstractItemModelTester tester(organize->pageSlots(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        organize->move(c.from, c.to);
        EXPECT_EQ(order(), c.order) << c.reason;
    }
}

TEST_F(OrganizeTest, TurnsAddUpModuloFourAndResetRestoresTheDocument)
{
    loadNow("a.pdf", fixtures::simple(3));
    EXPECT_EQ(organize->status(), "3 pages in the result");
    // Turns wrap modulo four: three left turns from 0 give 1.
    for (int i = 0; i < 3; ++i)
        organize->rotateLeft(1);
    EXPECT_EQ(turns(), QList<int>({0, 1, 0}));
    organize->rotateLeft(1);
    EXPECT_EQ(turns(), QList<int>({0, 0, 0})) << "four left turns";
    // Slot 2 goes to 1, then rotateAll adds one right turn to every slot: 0→1, 0→1, 1→2.
    organize->rotateRight(2);
    organize->rotateAll();
    EXPECT_EQ(turns(), QList<int>({1, 1, 2}));
    // Order becomes 2 3 1, and removing slot 0 drops page 2, leaving 3 1.
    organize->move(0, 2);
    organize->remove(0);
    EXPECT_EQ(order(), QList<int>({3, 1}));
    EXPECT_EQ(organize->status(), "2 pages in the result");
    // reset() brings back both the full page order and zero turns.
    organize->reset();
    EXPECT_EQ(order(), QList<int>({1, 2, 3}));
    EXPECT_EQ(turns(), QList<int>({0, 0, 0}));
}

TEST_F(OrganizeTest, SavesTheOrderAndTheTurnsOnTopOfThePagesOwnRotation)
{
    loadNow("scan.v2.pdf", numberedPages(3, 1));
    organize->rotateRight(0); // /Rotate 90 plus one turn: upside down
    // One left turn on page 3 is stored as 3, which saves as /Rotate 270.
    organize->rotateLeft(2);
    // Order becomes 3 1 2.
    organize->move(2, 0);
    const QString path = saveNow("scan.v2_organizado.pdf");
    ASSERT_EQ(services->saves.size(), 1);
    // The proposed name passes through unchanged, inner dot included.
    EXPECT_EQ(services->saves.first().first().name, "scan.v2_organizado.pdf");
    // Page 3: 303 wide at 270; page 1: 90 from the file plus 90 gives 180; page 2 untouched.
    EXPECT_EQ(savedPages(path), (std::vector<SavedPage>{{303, 270}, {301, 180}, {302, 0}}));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdftools::qpdfProblems(saved.readAll()), "");
    ASSERT_EQ(services->savedMessages.size(), 1);
    // Only the first line of the saved message is compared.
    EXPECT_EQ(services->savedMessages.first().section('\n', 0, 0), "PDF saved (3 pages).");
    EXPECT_EQ(order(), QList<int>({3, 1, 2})) << "the slots stay after saving";
}

TEST_F(OrganizeTest, DeletingPagesCountsThemAndNoPagesLeftCannotBeSaved)
{
    loadNow("three.pdf", numberedPages(3));
    // Drops page 2, so the saved file holds pages 301 and 303.
    organize->remove(1);
    const QString path = saveNow("three_organizado.pdf");
    EXPECT_EQ(savedPages(path), (std::vector<SavedPage>{{301, 0}, {303, 0}}));
    ASSERT_EQ(services->savedMessages.size(), 1);
    EXPECT_EQ(services->savedMessages.first().section('\n', 0, 0), "PDF saved (2 pages).");

    // The L10n instance is shared across tests, so the language goes back to English at the end of
    // this test.
    L10n::instance().setLanguage("es");
    organize->remove(0);
    EXPECT_EQ(organize->status(), "1 página en el resultado");
    organize->remove(0);
    EXPECT_EQ(organize->slotCount(), 0);
    EXPECT_FALSE(organize->ready());
    // With no slots left, save() never turns busy; it posts a notice, and saves keeps only the
    // earlier entry.
    organize->save();
    EXPECT_FALSE(organize->busy());
    EXPECT_EQ(services->notices, QStringList{"El PDF no puede quedarse sin páginas."});
    EXPECT_EQ(services->saves.size(), 1);
    L10n::instance().setLanguage("en");
}

TEST_F(OrganizeTest, ANewFileReleasesThePreviousThumbnailDocumentAndABadOneKeepsIt)
{
    // Other tests may leave documents open, so counts are measured against this baseline.
    const int before = pdf::EngineDocument::liveCount();
    loadNow("first.pdf", fixtures::simple(2));
    // The QPointer becomes null once the thumbnail document is destroyed.
    QPointer<ThumbnailDocument> first = organize->thumbnails();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageCount(), 2);

    // A load that fails posts a notice and leaves the file name and the thumbnail document
    // unchanged.
    organize->load("broken.pdf", "%PDF-1.7 not really");
    EXPECT_TRUE(waitFor([&] { return !services->notices.isEmpty(); }));
    EXPECT_EQ(organize->fileName(), "first.pdf");
    EXPECT_EQ(organize->thumbnails(), first.data());

    loadNow("second.pdf", fixtures::simple(4));
    EXPECT_TRUE(waitFor([&] { return first.isNull(); })) << "the replaced document is released";
    EXPECT_EQ(organize->slotCount(), 4);
    // Releases take trips to the worker: wait for them rather than a fixed settle.
    EXPECT_TRUE(waitFor([&] { return pdf::EngineDocument::liveCount() == before + 1; }))
        << pdf::EngineDocument::liveCount() << " documents open; only the shown file stays open";

    // Destroying the controller must release the last shown document too.
    organize.reset();
    EXPECT_TRUE(waitFor([&] { return pdf::EngineDocument::liveCount() == before; }))
        << pdf::EngineDocument::liveCount() << " documents open";
}

TEST_F(OrganizeTest, ALoadThatFindsTheScreenGoneReleasesItsDocument)
{
    const int before = pdf::EngineDocument::liveCount();
    // The controller is destroyed before the load can answer, and the document that load opens
    // must still be released.
    organize->load("late.pdf", fixtures::simple(3));
    organize.reset();
    // The open, its answer here and the release take a few trips to the worker.
    EXPECT_TRUE(waitFor([&] { return pdf::EngineDocument::liveCount() == before; }))
        << pdf::EngineDocument::liveCount() << " documents open";
}

namespace {

class OrganizeScreenTest : public test::AppWindowTest {
protected:
    // Starts the app window at 1280 by 820.
    void SetUp() override { startApp(1280, 820); }
    // The first visible item named `name` inside `root`.
    static QQuickItem *inside(QQuickItem *root, const QString &name)
    {
        // Breadth-first walk from root, root included; children of invisible items are still
        // searched, so a visible item under a hidden parent can be returned.
        QList<QQuickItem *> items{root};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == name && items[i]->isVisible())
                return items[i];
            items += items[i]->childItems();
        }
        return nullptr;
    }
    PdfThumbnail *tileImage(int index) const
    {
        // Returns null while no tile item with that index exists.
        QQuickItem *tile = find(QString("pageTile-%1").arg(index));
        return tile ? qobject_cast<PdfThumbnail *>(inside(tile, "pageTileImage")) : nullptr;
    }
    bool tileDrawn(int index) const
    {
        return waitFor([&] {
            PdfThumbnail *image = tileImage(index);
            // A tile counts as drawn only once its thumbnail reports Ready.
            return image && image->status() == PdfThumbnail::Status::Ready;
        });
    }
    QPoint thumbCentre(int index) const
    {
        // Dereferences without a null check, so the tile must already exist.
        QQuickItem *thumb = inside(find(QString("pageTile-%1").arg(index)), "pageTileThumb");
        return thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
    }
};

} // namespace

TEST_F(OrganizeScreenTest, ALongFileIsOpenedOnceForEveryTileAndADragMovesAPage)
{
    const int opensBefore = pdf::EngineDocument::openedCount();
    // The input is set before routing so the organize screen starts with this file.
    ToolInputNotifier::instance().set(NamedBytes{"long.pdf", numberedPages(320)});
    AppRouter::instance().go("/organize");
    ASSERT_TRUE(tileDrawn(0));
    auto *organize = find("organizeScreen")->findChild<OrganizeController *>("toolState");
    ASSERT_NE(organize, nullptr);
    EXPECT_EQ(organize->slotCount(), 320);
    EXPECT_EQ(find("toolActionStatus")->property("text").toString(), "320 pages in the result");

    // Scroll to the end: every tile draws from the one open document.
    auto *grid = find("organizeGrid");
    // Scrolls in eight steps, reading the end again each time so a changing contentHeight is
    // followed.
    for (int step = 1; step <= 8; ++step) {
        const double end = grid->property("contentHeight").toDouble() - grid->height();
        grid->setProperty("contentY", end * step / 8);
        ASSERT_TRUE(waitForFrame(window));
    }
    ASSERT_TRUE(tileDrawn(319));
    // Two opens for 320 tiles: one for the check and one document all tiles draw from.
    EXPECT_EQ(pdf::EngineDocument::openedCount() - opensBefore, 2) << "the check and the tiles' document";
    grid->setProperty("contentY", 0.0);
    ASSERT_TRUE(tileDrawn(2));

    // Page 1 dragged onto page 3: 2 3 1.
    const QPoint from = thumbCentre(0), to = thumbCentre(2);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Twelve small moves let the drag start and put the proxy on screen before the release.
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 12);
    ASSERT_NE(find("organizeDragProxy"), nullptr) << "the floating copy shows while dragging";
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    // Waits until the dropped page reaches the first slot.
    ASSERT_TRUE(waitFor([&] { return organize->pageSlots()->pageSlots().at(0).page == 2; }));
    QList<int> firstThree;
    for (int i = 0; i < 3; ++i)
        firstThree << organize->pageSlots()->pageSlots().at(i).page;
    EXPECT_EQ(firstThree, QList<int>({2, 3, 1}));
    EXPECT_EQ(find("organizeDragProxy"), nullptr);

    // A turn shows at once and swaps the tile's box.
    click(inside(find("pageTile-0"), "pageTileRotateRight"));
    EXPECT_EQ(organize->pageSlots()->pageSlots().at(0).quarterTurns, 1);
    // Page 1 is 301 by 400, so one turn makes its thumbnail wider than tall.
    ASSERT_TRUE(waitFor([&] { return tileImage(0)->image().width() > tileImage(0)->image().height(); }));
}
