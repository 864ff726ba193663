/*
 * Covers the ways a document gets opened: how OpenDocumentsNotifier keys and dedupes documents,
 * how RecentCache names, limits, protects and prunes its copies, how DocumentOpener routes a path,
 * a picked file or a cached copy to the viewer or editor and which notice it shows when it cannot,
 * and how IncomingFiles picks a command-line PDF and launches the desktop's default-apps page.
 * Each fixture works in a temporary directory, with fake dialogs, a fixed clock and injected
 * scheduler, launcher and program lookup, so no real dialog, timer or process is involved.
 * Background cache copies are drained in TearDown before the directory goes away.
 */
#include "concurrency/workerpool.h"
#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "core/notices.h"
#include "core/recentfiles.h"
#include "features/viewer/documentopener.h"
#include "features/viewer/incomingfiles.h"
#include "core/opendocumentsnotifier.h"
#include "features/viewer/recentcache.h"

#include "support/fakefiledialogs.h"
#include "support/qtprinters.h"
#include "support/testing.h"
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace zuvo;
using tools::readBytes;
using tools::writeBytes;

namespace {

template <class T>
void finish(QFuture<T> future)
{
    // An ASSERT inside a helper returns only from the helper, so a timeout marks the test failed
    // but the caller still runs its next lines.
    ASSERT_TRUE(waitFor([&] { return future.isFinished(); }));
    future.waitForFinished(); // rethrows a failure
}

// What the router's top page holds, when it is the viewer.
std::optional<ViewerArgs> viewerArgsOf(const AppRouter &router)
{
    // Any other route gives nullopt, so comparing it with expected arguments fails plainly when
    // nothing opened.
    if (router.path() != "/viewer")
        return std::nullopt;
    return router.argument().value<ViewerArgs>();
}

// A fixed instant keeps every time recorded by the recent-files list predictable.
struct FixedClock : Clock {
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(1700000000000); }
};

} // namespace

TEST(OpenDocuments, KeysNameDocumentsAndTheFirstOfAKeyStays)
{
    // A path keys by the path exactly as given; bytes key as "mem:name:length", so "12345" gives
    // length 5 and empty arguments give "mem::0".
    EXPECT_EQ(viewerKey(ViewerArgs::fromPath("a.pdf", "/Docs/A.pdf")), "/Docs/A.pdf");
    EXPECT_EQ(viewerKey(ViewerArgs::fromBytes("a.pdf", "12345")), "mem:a.pdf:5");
    EXPECT_EQ(viewerKey(ViewerArgs()), "mem::0");

    OpenDocumentsNotifier open;
    const ViewerArgs byPath = ViewerArgs::fromPath("a.pdf", "/docs/a.pdf");
    const ViewerArgs memory = ViewerArgs::fromBytes("scan.pdf", "abc");
    open.add(byPath);
    open.add(memory);
    open.add(ViewerArgs::fromPath("renamed.pdf", "/docs/a.pdf")); // same path
    open.add(ViewerArgs::fromBytes("scan.pdf", "xyz"));           // same name and length
    open.add(ViewerArgs::fromPath("A.pdf", "/docs/A.pdf"));       // case counts
    // Of five adds, two repeat an earlier key (the same path, and the same name with length 3) and
    // are dropped with the first entry kept; "/docs/A.pdf" differs in case from "/docs/a.pdf", so
    // it stays, leaving 3.
    ASSERT_EQ(open.count(), 3);
    EXPECT_EQ(open.documents()[0], byPath);
    EXPECT_EQ(open.documents()[1], memory);

    // "123" also has name scan.pdf and length 3, the same key as the stored "abc", so it removes
    // that entry though the bytes differ; the unknown path removes nothing.
    open.remove(ViewerArgs::fromBytes("scan.pdf", "123")); // removed by key
    open.remove(ViewerArgs::fromPath("x.pdf", "/nowhere.pdf"));
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(viewerKey(open.documents()[1]), "/docs/A.pdf");
}

TEST(RecentCacheNames, OneByteOfEachUtf16CodeUnitIsHashed)
{
    const struct {
        QString path;
        const char *name;
    } cases[] = {
        {"/home/ana/report.pdf", "a2414ade715849d4ab7008fe5bf7f001b3705cc5.pdf"}, // plain ASCII
        {QString::fromUtf8("/tmp/é.pdf"), "fcb241a181a1c0b4fbd9cdba83b5eaac2d6ebd31.pdf"},  // 0xE9
        {QString::fromUtf8("/tmp/€.pdf"), "f1779e0fd14b572ad04d725eb254dc33dc4535dc.pdf"},  // 0xAC
        {QString::fromUtf8("/tmp/😀.pdf"), "cd66eb080c077d8ccfada2b2e995c732fb782844.pdf"}, // 0x3D 0x00
    };
    // The expected names are fixed, so any change to how cacheFileName hashes a path, the
    // non-ASCII cases included, breaks these comparisons.
    for (const auto &c : cases)
        EXPECT_EQ(RecentCache::cacheFileName(c.path), c.name) << c.path.toStdString();
}

class RecentCacheTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QString cacheFolder() const { return QDir(dir.path()).filePath("support/recent_cache"); }
    // Hidden files are listed too, sorted by name, so any stray file in the folder shows up in the
    // comparison.
    QStringList cached() const { return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    // The cache is rooted at dir/support and keeps its copies in the recent_cache folder below it,
    // which is the folder cacheFolder() inspects.
    RecentCache cache{[this] { return std::optional<QString>(QDir(dir.path()).filePath("support")); }};
};

TEST_F(RecentCacheTest, CopiesUpToTheSizeLimitAndReadsThemBack)
{
    writeBytes(file("a.pdf"), "%PDF-1.7 first");
    // The read right after relies on storeNow having finished the copy when it returns.
    cache.storeNow(file("a.pdf"));
    EXPECT_EQ(cache.read(file("a.pdf")), "%PDF-1.7 first");
    writeBytes(file("a.pdf"), "%PDF-1.7 second");
    cache.storeNow(file("a.pdf")); // a later opening replaces the copy
    EXPECT_EQ(cache.read(file("a.pdf")), "%PDF-1.7 second");
    // Both stores used one name, so a single file remains.
    EXPECT_EQ(cached(), QStringList{RecentCache::cacheFileName(file("a.pdf"))});
    EXPECT_FALSE(cache.read(file("never-opened.pdf")));

    // A file of exactly kMaxFileBytes is copied, one byte more is not; resize gives the file that
    // size without writing its contents.
    for (const auto &[name, size, copied] : {std::tuple{"limit.pdf", RecentCache::kMaxFileBytes, true},
                                             std::tuple{"over.pdf", RecentCache::kMaxFileBytes + 1, false}}) {
        QFile big(file(name));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(size)); // sparse
        big.close();
        cache.storeNow(file(name));
        const auto copy = cache.read(file(name));
        EXPECT_EQ(copy.has_value(), copied) << name;
        if (copy) {
            EXPECT_EQ(copy->size(), size);
        }
    }

    // A root function that yields nullopt leaves no folder to use: storing does nothing and
    // reading finds nothing.
    RecentCache unavailable([] { return std::nullopt; });
    unavailable.storeNow(file("a.pdf"));
    EXPECT_FALSE(unavailable.read(file("a.pdf")));
}

// The copies are the user's documents: readable by the user only, whatever
// the original's mode and however an older version left the folder.
TEST_F(RecentCacheTest, CopiesArePrivateWhateverTheOriginalsMode)
{
    // Yields the permission bits, including the setuid, setgid and sticky bits, or -1 when stat
    // fails, so a missing file never matches an expected mode.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    // The folder starts at 0755 and the original at 0644, so the checks below show storeNow
    // narrowing both, the folder to 0700 and the copy to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(cacheFolder()).constData(), 0755), 0);
    writeBytes(file("shared.pdf"), "%PDF-1.7 readable by all");
    ASSERT_EQ(::chmod(QFile::encodeName(file("shared.pdf")).constData(), 0644), 0);

    cache.storeNow(file("shared.pdf"));
    const QString copy = QDir(cacheFolder()).filePath(RecentCache::cacheFileName(file("shared.pdf")));
    EXPECT_EQ(modeOf(cacheFolder()), 0700);
    EXPECT_EQ(modeOf(copy), 0600);
    writeBytes(file("shared.pdf"), "%PDF-1.7 again");
    cache.storeNow(file("shared.pdf")); // a replaced copy too
    EXPECT_EQ(modeOf(copy), 0600);
    EXPECT_EQ(cache.read(file("shared.pdf")), "%PDF-1.7 again");
}

// Only the copies count and go: a file of the user's there is neither
// counted nor removed, however old.
TEST_F(RecentCacheTest, KeepsTheTwentyFiveNewestCopiesAndLeavesOtherFilesAlone)
{
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    const QDateTime now = QDateTime::currentDateTime();
    // Creates an empty file and backdates its modification time, the order the pruning is expected
    // to follow here.
    const auto age = [&](const QString &name, int hours) {
        QFile f(QDir(cacheFolder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setFileTime(now.addSecs(-3600 * hours), QFileDevice::FileModificationTime));
    };
    QStringList copies;
    for (int i = 0; i < 25; ++i) {
        // Names come from cacheFileName of zero-padded paths, so these files are ones the cache
        // takes for its own copies.
        copies << RecentCache::cacheFileName(file(QString("old-%1.pdf").arg(i, 2, 10, QChar('0'))));
        age(copies.last(), i + 2); // old-24.pdf's copy is the oldest
    }
    age("notes.txt", 100); // older than every copy
    ASSERT_TRUE(QDir(cacheFolder()).mkdir("a-folder")); // not a file: never counted

    writeBytes(file("new.pdf"), "%PDF new");
    cache.storeNow(file("new.pdf"));
    const QStringList left = cached();
    // 26 is the 25 newest copies (new.pdf's plus old-00 to old-23) and notes.txt; old-24's copy,
    // aged 26 hours, is the one removed.
    EXPECT_EQ(left.size(), 26);
    EXPECT_TRUE(left.contains(RecentCache::cacheFileName(file("new.pdf"))));
    EXPECT_TRUE(left.contains(copies.first()));
    EXPECT_FALSE(left.contains(copies.last()));
    EXPECT_TRUE(left.contains("notes.txt"));
    EXPECT_TRUE(QDir(cacheFolder()).exists("a-folder"));
}

class DocumentOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // English is set so the notice texts compared below match.
        L10n::instance().setLanguage("en");
        store = PreferenceStore::open(file("prefs.json"));
        recent = std::make_unique<RecentFilesNotifier>(*store, clock);
        // The opener's cache has the same dir/support root as the cache the tests inspect, so its
        // copies land where they look.
        opener = std::make_unique<DocumentOpener>(
            dialogs, *recent,
            RecentCache([this] { return std::optional<QString>(QDir(dir.path()).filePath("support")); }), router,
            notices);
    }

    // Copies into the recent cache run on the global pool and are not
    // awaited by the opener: none may outlive the fixture it reads.
    void TearDown() override { zuvo::WorkerPool::waitForIdle(); }

    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QStringList recentPaths() const
    {
        QStringList paths;
        for (const RecentFile &f : recent->files())
            paths << f.path;
        return paths;
    }

    QTemporaryDir dir;
    FixedClock clock;
    FakeFileDialogs dialogs;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<RecentFilesNotifier> recent;
    AppRouter router{nullptr};
    Notices notices{nullptr};
    // Passed to every open call; once it is hidden, the opener acts on nothing it finds, as the
    // cancelled cases show.
    QQuickItem view;
    std::unique_ptr<DocumentOpener> opener;
};

TEST_F(DocumentOpenerTest, AReadablePathIsRecordedCopiedAndShown)
{
    writeBytes(file("report.pdf"), "%PDF-1.7 report");
    recent->record("older.pdf", "/older.pdf", 1);
    finish(opener->openPdfPath(&view, file("report.pdf")));

    EXPECT_EQ(viewerArgsOf(router), ViewerArgs::fromPath("report.pdf", file("report.pdf")));
    EXPECT_EQ(recentPaths(), (QStringList{file("report.pdf"), "/older.pdf"}));
    // 15 is the length of "%PDF-1.7 report"; the newly opened file goes to the front, ahead of the
    // entry recorded before.
    EXPECT_EQ(recent->files().first().size, 15);
    const QString copy = QDir(file("support/recent_cache")).filePath(RecentCache::cacheFileName(file("report.pdf")));
    // The copy is written on the worker pool, so the test polls for it instead of checking at
    // once.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(copy); }));
    EXPECT_FALSE(notices.shown());
}

TEST_F(DocumentOpenerTest, APickedFileOpensByPathOrFromItsBytes)
{
    writeBytes(file("picked.pdf"), "%PDF picked");
    // The URLs the fake dialog returns; an empty list reads as a cancelled pick.
    dialogs.openAnswer = {QUrl::fromLocalFile(file("picked.pdf"))};
    finish(opener->pickAndOpenPdf(&view));
    EXPECT_EQ(viewerArgsOf(router), ViewerArgs::fromPath("picked.pdf", file("picked.pdf")));
    EXPECT_EQ(recentPaths(), QStringList{file("picked.pdf")});
    EXPECT_EQ(dialogs.openRequests.first().nameFilter, "PDF files (*.pdf)");

    // No path (a Qt resource here): opened from its bytes, nothing recorded.
    router.go("/");
    // A qrc URL has no local path, so the opener reads its bytes and names the document after the
    // last segment.
    dialogs.openAnswer = {QUrl("qrc:/Zuvo/app/qml/Main.qml")};
    finish(opener->pickAndOpenPdf(&view));
    const auto args = viewerArgsOf(router);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->name(), "Main.qml");
    EXPECT_FALSE(args->hasPath());
    EXPECT_GT(args->bytes()->size(), 0);
    // Still 1: only the earlier pick by local path was recorded.
    EXPECT_EQ(recent->count(), 1);

    // Cancelled, or the caller's view is gone: nothing happens.
    router.go("/");
    dialogs.openAnswer = {};
    finish(opener->pickAndOpenPdf(&view));
    dialogs.openAnswer = {QUrl::fromLocalFile(file("picked.pdf"))};
    // The pick would succeed, but with the view hidden nothing is routed and the router stays at
    // "/".
    view.setVisible(false);
    finish(opener->pickAndOpenPdf(&view));
    EXPECT_EQ(router.path(), "/");
}

TEST_F(DocumentOpenerTest, TheEditorGetsThePickedDocumentAndTheToolUnrecorded)
{
    writeBytes(file("form.pdf"), "%PDF form");
    dialogs.openAnswer = {QUrl::fromLocalFile(file("form.pdf"))};
    // The editor route carries the document together with the tool, and opening for editing
    // records nothing.
    finish(opener->pickAndOpenEditor(&view, "signature"));
    ASSERT_EQ(router.path(), "/edit");
    const EditorArgs args = router.argument().value<EditorArgs>();
    EXPECT_EQ(args.document(), ViewerArgs::fromPath("form.pdf", file("form.pdf")));
    EXPECT_EQ(args.tool(), EditorTool::signature);
    EXPECT_EQ(recent->count(), 0);
}

TEST_F(DocumentOpenerTest, AGoneFileOpensItsCachedCopyInMemory)
{
    writeBytes(file("gone.pdf"), "%PDF cached");
    // A separate cache with the same root stores the copy, then the original is deleted, so only
    // the copy can be opened.
    RecentCache(std::function([this] { return std::optional<QString>(file("support")); })).storeNow(file("gone.pdf"));
    ASSERT_TRUE(QFile::remove(file("gone.pdf")));
    recent->record("gone.pdf", file("gone.pdf"), 99);
    recent->record("other.pdf", "/other.pdf", 1);

    finish(opener->openPdfPath(&view, file("gone.pdf")));
    const auto args = viewerArgsOf(router);
    ASSERT_TRUE(args);
    EXPECT_EQ(viewerKey(*args), "mem:gone.pdf:11");
    EXPECT_EQ(args->bytes(), "%PDF cached");
    // The gone file moves back to the top, and its size goes from the recorded 99 to 11, the
    // length of "%PDF cached", the same length its memory key shows.
    EXPECT_EQ(recentPaths(), (QStringList{file("gone.pdf"), "/other.pdf"}));
    EXPECT_EQ(recent->files().first().size, 11);
    EXPECT_FALSE(notices.shown());
}

TEST_F(DocumentOpenerTest, WithoutACopyANoticeSaysWhyNothingOpened)
{
    // Exists but cannot be opened for reading: the entry stays, "Choose" picks again.
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked.pdf"));
    // A directory named locked.pdf exists but cannot be read as a file, the case that keeps the
    // entry and offers to pick again.
    recent->record("locked.pdf", file("locked.pdf"), 5);
    finish(opener->openPdfPath(&view, file("locked.pdf")));
    EXPECT_EQ(router.path(), "/");
    EXPECT_EQ(recentPaths(), QStringList{file("locked.pdf")});
    EXPECT_TRUE(notices.shown());
    EXPECT_EQ(notices.text(), "The system no longer allows opening this file from Recents. Pick it again once.");
    EXPECT_EQ(notices.actionLabel(), "Choose");
    // The action opens the picker once and hides the notice.
    notices.runAction();
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_FALSE(notices.shown());

    // Gone: the entry is removed and the notice has no action.
    recent->record("moved.pdf", file("moved.pdf"), 5);
    finish(opener->openPdfPath(&view, file("moved.pdf")));
    EXPECT_EQ(recentPaths(), QStringList{file("locked.pdf")});
    EXPECT_EQ(notices.text(), "The file is no longer in its original location.");
    EXPECT_EQ(notices.actionLabel(), "");
    EXPECT_EQ(router.path(), "/");

    // The caller's view is gone: not even the removal happens.
    notices.dismiss();
    recent->record("moved.pdf", file("moved.pdf"), 5);
    view.setVisible(false);
    finish(opener->openPdfPath(&view, file("moved.pdf")));
    // Both entries remain, locked.pdf and moved.pdf, because the hidden view stopped even the
    // removal.
    EXPECT_EQ(recent->count(), 2);
    EXPECT_FALSE(notices.shown());
}

TEST(IncomingFiles, TheFirstExistingPdfArgumentIsChosen)
{
    QTemporaryDir dir;
    const QString upper = QDir(dir.path()).filePath("Scan.PDF");
    const QString second = QDir(dir.path()).filePath("second.pdf");
    writeBytes(upper, "%PDF");
    writeBytes(second, "%PDF");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    const QString missing = QDir(dir.path()).filePath("missing.pdf");
    const QString folder = QDir(dir.path()).filePath("folder.pdf");

    const struct {
        QStringList arguments;
        std::optional<QString> chosen;
        const char *why;
    } cases[] = {
        {{"--verbose", upper}, upper, "an option, then a .PDF in upper case"},
        {{missing, second}, second, "a missing file is skipped"},
        {{folder, second}, second, "a folder is not a file"},
        {{"pdf"}, std::nullopt, "three letters never match"},
        {{QDir(dir.path()).filePath("Scan.PDF.txt")}, std::nullopt, "does not end in .pdf"},
        {{}, std::nullopt, "no arguments"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IncomingFiles::pdfFromArgs(c.arguments), c.chosen) << c.why;
    // A failed existence test ends the search, even before a good file.
    EXPECT_THROW(IncomingFiles::pdfFromArgs({QString(300, 'n') + ".pdf", second}),
                 std::filesystem::filesystem_error);
}

TEST(IncomingFiles, StartOpensTheFileInTheViewerAfterTheDelayWithoutRecordingIt)
{
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath("cli.pdf");
    writeBytes(pdf, "%PDF");
    AppRouter router(nullptr);
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
    // The scheduler only records each call, the launcher always reports success and the program
    // lookup finds nothing.
    IncomingFiles incoming(
        router, [&](auto delay, auto call) { scheduled.emplace_back(delay, call); },
        [](const QString &, const QStringList &) { return true; }, [](const QString &) { return QString(); });

    // start catches the throw from the too-long name, so nothing is scheduled.
    incoming.start({QString(300, 'n') + ".pdf", pdf}); // fails quietly
    incoming.start({"--flag"});
    EXPECT_TRUE(scheduled.empty());

    incoming.start({"--flag", pdf});
    ASSERT_EQ(scheduled.size(), 1u);
    // The open waits 700 ms: the router is still at "/" until the recorded call runs.
    EXPECT_EQ(scheduled[0].first, std::chrono::milliseconds(700));
    EXPECT_EQ(router.path(), "/");
    scheduled[0].second();
    EXPECT_EQ(viewerArgsOf(router), ViewerArgs::fromPath("cli.pdf", pdf));
    EXPECT_FALSE(incoming.isDefault());
}

TEST(IncomingFiles, TheDefaultAppsPageOfTheRunningDesktop)
{
    // The lookup returns "/usr/bin/" plus the name for listed programs and an empty string
    // otherwise, which defaultAppsCommand treats as not installed.
    const auto installed = [](const QStringList &programs) {
        return [programs](const QString &name) { return programs.contains(name) ? "/usr/bin/" + name : QString(); };
    };
    const QStringList all{"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-mime-settings"};
    const struct {
        const char *desktop;
        QStringList installed;
        std::optional<QStringList> command;
    } cases[] = {
        {"GNOME", all, QStringList{"/usr/bin/gnome-control-center", "default-apps"}},
        {"ubuntu:GNOME", all, QStringList{"/usr/bin/gnome-control-center", "default-apps"}},
        {"KDE", {"systemsettings5"}, QStringList{"/usr/bin/systemsettings5", "kcm_componentchooser"}},
        {"XFCE", all, QStringList{"/usr/bin/xfce4-mime-settings"}},
        {"GNOME", {}, std::nullopt},
        {"sway", all, std::nullopt},
        {"", all, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IncomingFiles::defaultAppsCommand(c.desktop, installed(c.installed)), c.command) << c.desktop;

    // Every failure is swallowed.
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    AppRouter router(nullptr);
    QStringList launched;
    IncomingFiles failing(
        router, [](auto, auto) {}, [&](const QString &program, const QStringList &) -> bool {
            launched << program;
            // The launcher records the program and then throws, so the EXPECT_NO_THROW shows
            // openWindowsDefaultApps catches launcher failures.
            throw std::runtime_error("no session bus");
        },
        installed(all));
    EXPECT_NO_THROW(failing.openWindowsDefaultApps());
    EXPECT_EQ(launched, QStringList{"/usr/bin/xfce4-mime-settings"});
    qputenv("XDG_CURRENT_DESKTOP", saved);
}
