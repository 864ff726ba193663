/*
 * Tests HomeController over AppState's recent files and search query. It filters tools and recent
 * files by a trimmed, case-insensitive query and hides the continue card while searching. It shows
 * at most the five newest matches and only forwards dropped PDFs to the OpenActions handlers while
 * its view is visible. The static column and tile-width helpers are checked on their own. The
 * fixture installs AppState on a temporary preferences file, and teardown clears the handlers
 * before uninstalling the state.
 */
#include "features/home/homecontroller.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "features/shell/openactions.h"
#include "support/qtprinters.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

class HomeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English is set so that tool titles and the empty-result text match the English strings
        // the tests expect.
        L10n::instance().setLanguage("en");
        state = &AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
    }
    void TearDown() override
    {
        // The handlers are cleared so that a lambda capturing a finished test's locals cannot be
        // called later.
        OpenActions::instance().setHandlers({});
        AppState::uninstall();
    }
    // Records oldest first, so the last one named is the newest.
    void record(const QStringList &names)
    {
        // Each record is waited for, so the files are stored in the order they are named and the
        // last one is the newest.
        for (const QString &n : names)
            state->recentFiles()->record(n, dir.filePath(n), 2048).waitForFinished();
    }
    // Collects one key from each row's map. A missing key gives an empty string.
    static QStringList field(const QVariantList &rows, const char *key)
    {
        QStringList out;
        for (const QVariant &r : rows)
            out << r.toMap().value(key).toString();
        return out;
    }

    QTemporaryDir dir;
    AppState *state = nullptr;
};

} // namespace

TEST_F(HomeControllerTest, SearchNarrowsToolsAndRecentFilesAndHidesTheContinueCard)
{
    record({"Notes.txt.pdf", "Tax PDF 2024.pdf", "holiday.PDF"});
    HomeController home(*state->recentFiles(), *state->searchQuery());
    QSignalSpy changed(&home, &HomeController::contentChanged);

    // Empty query: everything, the newest file on the continue card.
    EXPECT_EQ(home.tools().size(), buildToolCatalog(L10n::instance().current()).size());
    // The continue card shows the newest file, the last one recorded.
    EXPECT_EQ(home.continueRow().value("name").toString(), "holiday.PDF");
    EXPECT_EQ(home.emptyText(), "");

    // The query has outer spaces and capitals. "holiday.PDF" still matches, which only works if
    // the spaces are trimmed and case is ignored.
    state->searchQuery()->set("  PDF ");
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(home.searching());
    EXPECT_FALSE(home.hasContinue()) << "a query hides the continue card";
    // The expected tool count is worked out from the catalog itself: titles containing "pdf" in
    // any case.
    int withPdf = 0;
    for (const ToolEntry &e : buildToolCatalog(L10n::instance().current()))
        withPdf += e.title.toLower().contains("pdf");
    ASSERT_GT(withPdf, 0);
    EXPECT_EQ(home.tools().size(), withPdf);
    for (const QVariant &t : home.tools())
        EXPECT_TRUE(t.value<ToolEntry>().title.contains("pdf", Qt::CaseInsensitive));
    // Matching rows come newest first.
    EXPECT_EQ(field(home.recentRows(), "name"), (QStringList{"holiday.PDF", "Tax PDF 2024.pdf", "Notes.txt.pdf"}));

    state->searchQuery()->set("tax");
    EXPECT_EQ(field(home.recentRows(), "name"), QStringList{"Tax PDF 2024.pdf"});

    state->searchQuery()->set("zzz-nothing");
    EXPECT_TRUE(home.tools().isEmpty());
    EXPECT_TRUE(home.recentRows().isEmpty());
    // The empty text is set only when a query matches nothing at all.
    EXPECT_EQ(home.emptyText(), "No results for your search.");
}

TEST_F(HomeControllerTest, ShowsTheFiveNewestMatchesAndNoContinueCardWithoutFiles)
{
    HomeController home(*state->recentFiles(), *state->searchQuery());
    EXPECT_FALSE(home.hasContinue());
    EXPECT_TRUE(home.recentRows().isEmpty());
    EXPECT_EQ(home.emptyText(), "") << "an empty list shows the list's own empty state";

    QStringList names;
    // Names are zero-padded to two digits, for example "scan 07.pdf", so each is easy to compare.
    for (int i = 1; i <= 12; ++i)
        names << QString("scan %1.pdf").arg(i, 2, 10, QChar('0'));
    record(names);
    // Of the twelve recorded files, only the five newest are shown.
    EXPECT_EQ(field(home.recentRows(), "name"),
              (QStringList{"scan 12.pdf", "scan 11.pdf", "scan 10.pdf", "scan 09.pdf", "scan 08.pdf"}));
    // A file of 2048 bytes, just recorded, gives this meta text.
    EXPECT_EQ(field(home.recentRows(), "meta").first(), "Just now · 2.0 KB");
}

TEST(HomeLayout, QuickToolColumnsFollowTheWidth)
{
    const struct {
        bool wide;
        qreal width;
        int columns;
    } cases[] = {
        {true, 999.9, 4}, {true, 1000, 5}, {true, 1600, 5}, {true, 500, 4}, {false, 2000, 3}, {false, 300, 3},
    };
    // The wide layout moves from 4 to 5 columns at a width of exactly 1000. The narrow layout
    // stays at 3 at any width.
    for (const auto &c : cases)
        EXPECT_EQ(HomeController::toolColumns(c.wide, c.width), c.columns) << c.wide << " " << c.width;
    // Five tiles share the width left after four 12-pixel gaps: (1000 − 48) / 5 = 190.4.
    EXPECT_DOUBLE_EQ(HomeController::tileWidth(1000, 5), (1000 - 4 * 12) / 5.0);
}

TEST_F(HomeControllerTest, DropClearsDraggingAndOpensOnlyWhileShown)
{
    QStringList opened;
    OpenActions::instance().setHandlers(
        {.openPdfPath = [&](QQuickItem *, const QString &path) { opened << path; }});
    HomeController home(*state->recentFiles(), *state->searchQuery());
    QSignalSpy dragging(&home, &HomeController::draggingChanged);
    QQuickItem view;

    home.dragEntered();
    EXPECT_TRUE(home.dragging());
    home.dragLeft();
    EXPECT_FALSE(home.dragging());
    // Entering and leaving each emit draggingChanged once.
    EXPECT_EQ(dragging.count(), 2);

    home.dragEntered();
    // A dropped file that is not a PDF still ends the drag but opens nothing.
    home.drop({QUrl::fromLocalFile("/d/a.png")}, &view);
    EXPECT_FALSE(home.dragging());
    EXPECT_TRUE(opened.isEmpty());

    home.drop({QUrl::fromLocalFile("/d/a.pdf")}, &view);
    EXPECT_EQ(opened, QStringList{"/d/a.pdf"});

    // The view is hidden here, and a null view follows: neither drop may reach the open handler.
    view.setVisible(false);
    home.drop({QUrl::fromLocalFile("/d/b.pdf")}, &view);
    home.drop({QUrl::fromLocalFile("/d/c.pdf")}, nullptr);
    EXPECT_EQ(opened, QStringList{"/d/a.pdf"}) << "a hidden or gone home opens nothing";
}
