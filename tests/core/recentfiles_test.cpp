/*
 * Tests for the list of recently opened files, which is kept as JSON text under one preference
 * key, and for the search query text. Each test builds a RecentFilesNotifier over a
 * PreferenceStore whose file lives in a fresh temporary folder, with a clock that only moves when
 * told. Changes update the list and emit changed at once, then return a WorkerFuture for the
 * write. Tests wait on it before reading the file back through a newly opened store, as the next
 * start would.
 */
#include "core/recentfiles.h"

#include "support/qtprinters.h"
#include "support/testing.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// Time moves only when a test sets at, so each openedAt value is known. Entries recorded before
// any step carry 1700000000123.
struct StoppedClock : Clock {
    QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123);
    QDateTime now() const override { return at; }
};

// Gives false if waitFor gives up before the write ends. Because of the &&, result() is read only
// once the future has finished, and true means the write succeeded.
bool writeFinished(WorkerFuture<bool> future)
{
    return waitFor([&] { return future.isFinished(); }) && future.result();
}

class RecentFilesTest : public ::testing::Test {
protected:
    QString prefsPath() const { return dir.filePath("prefs.json"); }
    // Waits for the raw text to be written, so a notifier built next reads it when it is
    // constructed.
    std::unique_ptr<PreferenceStore> storeWith(const QString &stored)
    {
        auto store = PreferenceStore::open(prefsPath());
        EXPECT_TRUE(writeFinished(store->setString(RecentFilesNotifier::kKey, stored)));
        return store;
    }
    // The stored value as the next start reads it.
    QString storedValue() const { return PreferenceStore::open(prefsPath())->getString(RecentFilesNotifier::kKey); }
    // Keeps the notifier's order, so comparisons of these lists also check order.
    static QStringList paths(const RecentFilesNotifier &recent)
    {
        QStringList list;
        for (const RecentFile &f : recent.files())
            list << f.path;
        return list;
    }

    // Deleted with the fixture, so every test starts without a prefs.json.
    QTemporaryDir dir;
    StoppedClock clock;
};

} // namespace

// A bad entry is skipped while valid ones beside it are kept. Text that is not a JSON array yields
// an empty list.
TEST_F(RecentFilesTest, StoredEntriesAreReadOneByOne)
{
    const struct {
        const char *stored;
        QStringList paths;
        const char *why;
    } cases[] = {
        {R"([{"path":"/a.pdf","name":"a.pdf","size":1,"openedAt":5}])", {"/a.pdf"}, "a valid entry"},
        {R"([{"path":"/a.pdf","name":"a.pdf","openedAt":5},{"path":"/b.pdf","name":"b.pdf","size":2,"openedAt":6}])",
         {"/b.pdf"}, "an entry without size is dropped"},
        {R"([{"path":"/a.pdf","name":"a.pdf","size":"1","openedAt":5}])", {}, "size as a string"},
        {R"([{"path":"/a.pdf","name":"a.pdf","size":1.5,"openedAt":5}])", {}, "a fractional size"},
        {R"([{"path":5,"name":"a.pdf","size":1,"openedAt":5}])", {}, "a numeric path"},
        {R"([{"path":"/a.pdf","name":"a.pdf","size":1,"openedAt":9e15}])", {}, "a time beyond any date"},
        {R"([7,"x",null,{"path":"/c.pdf","name":"c","size":0,"openedAt":-5}])", {"/c.pdf"}, "non-objects skipped"},
        {R"({"path":"/a.pdf"})", {}, "not an array"},
        {R"([{"path":"/a.pdf",)", {}, "not JSON"},
    };
    // Every case writes the same key afresh, so no case sees an earlier one's entries.
    for (const auto &c : cases) {
        auto store = storeWith(c.stored);
        RecentFilesNotifier recent(*store, clock);
        EXPECT_EQ(paths(recent), c.paths) << c.why;
    }
    // A bad stored text stays until the next save replaces it.
    auto store = storeWith("not json");
    RecentFilesNotifier recent(*store, clock);
    EXPECT_EQ(store->getString(RecentFilesNotifier::kKey), "not json");
}

// Only a JSON boolean true counts: the string "true", the number 1 and a missing field all read as
// false. Entries come back in stored order even though all four share one openedAt.
TEST_F(RecentFilesTest, FavoriteCountsOnlyWhenItIsJsonTrue)
{
    auto store = storeWith(R"([{"path":"/1","name":"1","size":1,"openedAt":1,"favorite":true},
                               {"path":"/2","name":"2","size":1,"openedAt":1,"favorite":"true"},
                               {"path":"/3","name":"3","size":1,"openedAt":1,"favorite":1},
                               {"path":"/4","name":"4","size":1,"openedAt":1}])");
    RecentFilesNotifier recent(*store, clock);
    ASSERT_EQ(recent.count(), 4);
    EXPECT_TRUE(recent.files()[0].favorite);
    EXPECT_FALSE(recent.files()[1].favorite);
    EXPECT_FALSE(recent.files()[2].favorite);
    EXPECT_FALSE(recent.files()[3].favorite);
}

TEST_F(RecentFilesTest, RecordingMovesToTheTopKeepingTheFavoriteAndIsStoredInKeyOrder)
{
    auto store = PreferenceStore::open(prefsPath());
    RecentFilesNotifier recent(*store, clock);
    QSignalSpy changed(&recent, &RecentFilesNotifier::changed);
    recent.record("a.pdf", "/docs/a.pdf", 100);
    recent.record("b.pdf", "/docs/b.pdf", 200);
    // Neither record was awaited, yet both signals have already fired.
    EXPECT_EQ(changed.count(), 2); // the state changes before the write ends
    ASSERT_TRUE(writeFinished(recent.toggleFavorite("/docs/a.pdf")));

    // Moves the clock 60 seconds, so recording a.pdf again must replace its openedAt. b keeps
    // 1700000000123.
    clock.at = clock.at.addSecs(60);
    ASSERT_TRUE(writeFinished(recent.record("A renamed.pdf", "/docs/a.pdf", 150)));
    ASSERT_EQ(recent.count(), 2);
    const RecentFile top = recent.files().first();
    // The name and size come from the latest record, and the favorite flag set earlier is kept.
    EXPECT_EQ(top, (RecentFile{"/docs/a.pdf", "A renamed.pdf", 150, clock.at, true}));
    EXPECT_EQ(paths(recent), (QStringList{"/docs/a.pdf", "/docs/b.pdf"}));

    // Fields are written in the order path, name, size, openedAt, favorite, and every entry has
    // favorite, even when it is false.
    const QString expected = QString(R"([{"path":"/docs/a.pdf","name":"A renamed.pdf","size":150,"openedAt":%1,)"
                                     R"("favorite":true},{"path":"/docs/b.pdf","name":"b.pdf","size":200,)"
                                     R"("openedAt":1700000000123,"favorite":false}])")
                                 .arg(clock.at.toMSecsSinceEpoch());
    EXPECT_EQ(storedValue(), expected);
    // The next start reads the same list.
    auto reopened = PreferenceStore::open(prefsPath());
    EXPECT_EQ(RecentFilesNotifier(*reopened, clock).files(), recent.files());

    // Paths are compared exactly, names with quotes survive the round trip.
    ASSERT_TRUE(writeFinished(recent.record("q\"uote\\.pdf", "/DOCS/a.pdf", 1)));
    EXPECT_EQ(recent.count(), 3);
    auto again = PreferenceStore::open(prefsPath());
    EXPECT_EQ(RecentFilesNotifier(*again, clock).files().first().name, "q\"uote\\.pdf");
}

// /0.pdf is the favorite and is recorded first, so after 49 more records it is last of 50. The
// 51st record drops it anyway, which leaves /1.pdf last.
TEST_F(RecentFilesTest, TheFiftyFirstEntryDropsTheOldestEvenAFavorite)
{
    auto store = PreferenceStore::open(prefsPath());
    RecentFilesNotifier recent(*store, clock);
    recent.record("0.pdf", "/0.pdf", 0);
    recent.toggleFavorite("/0.pdf");
    for (int i = 1; i < 50; ++i)
        recent.record(QString::number(i), QString("/%1.pdf").arg(i), i);
    EXPECT_EQ(recent.count(), 50);
    EXPECT_EQ(recent.files().last().path, "/0.pdf");
    ASSERT_TRUE(writeFinished(recent.record("50", "/50.pdf", 50)));
    EXPECT_EQ(recent.count(), 50);
    EXPECT_EQ(recent.files().first().path, "/50.pdf");
    EXPECT_EQ(recent.files().last().path, "/1.pdf");
}

TEST_F(RecentFilesTest, RemoveToggleAndClearSaveEvenWhenNothingMatches)
{
    auto store = PreferenceStore::open(prefsPath());
    RecentFilesNotifier recent(*store, clock);
    recent.record("a", "/a.pdf", 1);
    recent.record("b", "/b.pdf", 2);
    ASSERT_TRUE(writeFinished(recent.record("c", "/c.pdf", 3)));

    ASSERT_TRUE(writeFinished(recent.remove("/b.pdf")));
    EXPECT_EQ(paths(recent), (QStringList{"/c.pdf", "/a.pdf"}));

    // The file is deleted first, so the stored value can only match if removing an unlisted path
    // still wrote the whole list.
    QFile::remove(prefsPath());
    ASSERT_TRUE(writeFinished(recent.remove("/not-listed.pdf")));
    EXPECT_EQ(decodeRecentFiles(storedValue()), recent.files());
    QFile::remove(prefsPath());
    ASSERT_TRUE(writeFinished(recent.toggleFavorite("/not-listed.pdf")));
    EXPECT_EQ(decodeRecentFiles(storedValue()), recent.files());

    ASSERT_TRUE(writeFinished(recent.clear()));
    EXPECT_EQ(recent.count(), 0);
    EXPECT_EQ(storedValue(), "[]");
}

// Setting the same text twice emits changed once, and the spaces are kept as typed.
TEST(SearchQuery, KeepsTheTextAsTyped)
{
    SearchQueryNotifier query;
    EXPECT_EQ(query.text(), "");
    QSignalSpy changed(&query, &SearchQueryNotifier::changed);
    query.set("  Report ");
    query.set("  Report ");
    EXPECT_EQ(query.text(), "  Report ");
    EXPECT_EQ(changed.count(), 1);
}
