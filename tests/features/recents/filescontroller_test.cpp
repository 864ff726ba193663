/*
 * Checks FilesController, which turns the recent-files list into rows filtered by a favourites
 * flag and the shared search query. Each test starts from a fresh AppState over a temporary
 * preference file holding three recents, two of them starred. RecentRows::thumbDpiCap is checked
 * on its own, with no fixture.
 */
#include "features/recents/filescontroller.h"
#include "features/recents/recentrows.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "support/qtprinters.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

class FilesControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English is set so the empty-text strings compare as written.
        L10n::instance().setLanguage("en");
        state = &AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        // Newest first: gamma, beta (starred), alpha (starred).
        for (const char *n : {"alpha.pdf", "Beta report.pdf", "gamma.pdf"})
            recents().record(n, dir.filePath(n), 100).waitForFinished();
        // Each toggle is awaited so that both stars are stored before a test reads them.
        recents().toggleFavorite(dir.filePath("alpha.pdf")).waitForFinished();
        recents().toggleFavorite(dir.filePath("Beta report.pdf")).waitForFinished();
    }
    void TearDown() override { AppState::uninstall(); }
    RecentFilesNotifier &recents() { return *state->recentFiles(); }
    // Takes the "name" entry of each row map, in order, so that the tests can compare rows as a
    // list of names.
    static QStringList names(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &r : rows)
            out << r.toMap().value("name").toString();
        return out;
    }

    QTemporaryDir dir;
    AppState *state = nullptr;
};

} // namespace

// The cases show the query being trimmed and matched without regard to case. They also show that
// emptyText holds the search message for every non-blank query, including one with a match, and is
// "" otherwise.
TEST_F(FilesControllerTest, RowsFollowTheFavouritesFlagAndTheQuery)
{
    FilesController files(recents(), *state->searchQuery());
    const struct {
        bool favoritesOnly;
        const char *query;
        QStringList rows;
        const char *emptyText;
    } cases[] = {
        {false, "", {"gamma.pdf", "Beta report.pdf", "alpha.pdf"}, ""},
        {true, "", {"Beta report.pdf", "alpha.pdf"}, ""},
        {false, "  REPORT ", {"Beta report.pdf"}, "No results for your search."},
        {true, "gamma", {}, "No results for your search."},
        {false, "none", {}, "No results for your search."},
    };
    for (const auto &c : cases) {
        files.setFavoritesOnly(c.favoritesOnly);
        state->searchQuery()->set(c.query);
        EXPECT_EQ(names(files.rows()), c.rows) << c.favoritesOnly << " '" << c.query << "'";
        EXPECT_EQ(files.emptyText(), c.emptyText);
        EXPECT_TRUE(files.hasRecents()) << "the clear button stays while the list has entries";
    }
}

TEST_F(FilesControllerTest, UnstarringLeavesFavouritesAndClearingEmptiesEverything)
{
    FilesController files(recents(), *state->searchQuery());
    files.setFavoritesOnly(true);
    QSignalSpy changed(&files, &FilesController::rowsChanged);

    // The returned future is not awaited, and rowsChanged and rows are checked straight after, so
    // this test expects the unstar to show at once.
    recents().toggleFavorite(dir.filePath("alpha.pdf"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(names(files.rows()), QStringList{"Beta report.pdf"});

    // clear() removes starred and unstarred entries alike.
    files.clear();
    EXPECT_EQ(recents().count(), 0) << "unstarred files go too";
    EXPECT_FALSE(files.hasRecents());
    EXPECT_TRUE(files.rows().isEmpty());
}

// The cap drops from 160 to 80 between widths 60.5 and 60; widths at or above 60.5 keep 160 here.
TEST(RecentThumbnail, ResolutionCapByWidth)
{
    const struct {
        qreal width;
        qreal dpi;
    } cases[] = {{64, 160}, {60.5, 160}, {60, 80}, {38, 80}};
    for (const auto &c : cases)
        EXPECT_EQ(RecentRows::thumbDpiCap(c.width), c.dpi) << c.width;
}
