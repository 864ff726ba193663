#include "core/appstate.h"
#include "core/keptfile.h"
#include "core/notices.h"
#include "core/preferencestore.h"
#include "core/settingsstate.h"
#include "l10n/applocalizations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/qtprinters.h"
#include "support/testing.h"

#include <gtest/gtest.h>

using namespace zuvo;

namespace {
bool written(WorkerFuture<bool> f) { return f.result(); }
} // namespace

TEST(PreferenceStore, RoundTripAcrossARestartWithPrefixAndPrivateMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Brontell Labs/Zuvo PDF Desk/preferences.json");
    {
        auto store = PreferenceStore::open(path); // no file yet: empty
        EXPECT_FALSE(store->contains("theme_mode_v1"));
        store->setString("theme_mode_v1", "dark");
        store->setBool("tour_done_v1", true);
        store->setInt("count_v1", 7);
        store->setStringList("list_v1", {"a", "b"}); // not waited for: closing the store lands every write
    }
    auto reopened = PreferenceStore::open(path);
    EXPECT_EQ(reopened->getString("theme_mode_v1"), "dark");
    EXPECT_TRUE(reopened->getBool("tour_done_v1"));
    EXPECT_EQ(reopened->getInt("count_v1"), 7);
    EXPECT_EQ(reopened->getStringList("list_v1"), QStringList({"a", "b"}));
    EXPECT_TRUE(written(reopened->remove("count_v1")));
    EXPECT_FALSE(PreferenceStore::open(path)->contains("count_v1"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(json.contains(QString(PreferenceStore::kKeyPrefix) + "theme_mode_v1"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(PreferenceStore, FailedWriteKeepsTheValueForThisRun)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder cannot be made: a plain file stands where it should be.
    auto store = PreferenceStore::open(dir.filePath("file/preferences.json"));
    EXPECT_FALSE(written(store->setString("locale_v1", "en")));
    EXPECT_EQ(store->getString("locale_v1"), "en");
}

// A damaged file, or one larger than any real one, is kept beside itself
// under a dated name, told in one line, and the run starts from the defaults;
// a large one is never read (a sparse 2 GB file would be read whole).
TEST(PreferenceStore, ADamagedOrHugeFileIsSetAsideAndTheDefaultsUsed)
{
    const QByteArray valid = R"({"zuvo.theme_mode_v1": "dark", "zuvo.locale_v1": "es"})";
    const struct {
        const char *what;
        QByteArray bytes;
        qint64 size; // instead of bytes: valid JSON of this size, or past 16 MB a sparse file
    } cases[] = {
        {"one invalid UTF-8 byte", QByteArray(valid).replace("dark", "d\xffrk"), 0},
        {"cut short", valid.left(30), 0},
        {"not an object", "[\"dark\"]", 0},
        {"nested past the parser's depth, under the size limit", QByteArray(500'000, '['), 0},
        {"10 MB of [", QByteArray(10 * 1024 * 1024, '['), 0},
        {"one byte over 1 MB of valid JSON", {}, PreferenceStore::kMaxFileBytes + 1},
        {"a 2 GB sparse file", {}, 2LL * 1024 * 1024 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString data = root.filePath("Brontell Labs/Zuvo PDF Desk"), name = data + "/preferences.json";
        ASSERT_TRUE(QDir().mkpath(data));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.size > 0 && c.size < (1 << 24)) {
            // Valid JSON all through: only its size sets it aside.
            const QByteArray head = "{\"zuvo.pad_v1\": \"", tail = "\", " + valid.mid(1);
            const QByteArray json = head + QByteArray(c.size - head.size() - tail.size(), 'x') + tail;
            ASSERT_EQ(json.size(), c.size);
            file.write(json);
        } else if (c.size > 0) {
            ASSERT_TRUE(file.resize(c.size));
        } else {
            file.write(c.bytes);
        }
        file.close();
        const qint64 size = QFileInfo(name).size();

        std::unique_ptr<PreferenceStore> store;
        const QStringList log = loggedWarnings([&] { store = PreferenceStore::openInDataFolder(data); });
        EXPECT_TRUE(store->usesFile());
        EXPECT_FALSE(store->contains("theme_mode_v1"));
        const QStringList aside = QDir(data).entryList({"preferences.json.damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << QDir(data).entryList().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(name));
        // Its first 1 MB at most: no file the store wrote was larger.
        EXPECT_EQ(QFileInfo(data + "/" + aside[0]).size(), std::min(size, PreferenceStore::kMaxFileBytes));
        if (!c.bytes.isEmpty()) {
            QFile kept(data + "/" + aside[0]);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.bytes.left(PreferenceStore::kMaxFileBytes));
        }
        ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(log[0].contains(name) && log[0].contains(aside[0])) << log[0].toStdString();

        // The next write makes a new file; the one set aside stays.
        EXPECT_TRUE(written(store->setString("theme_mode_v1", "light")));
        EXPECT_EQ(PreferenceStore::openInDataFolder(data)->getString("theme_mode_v1"), "light");
        EXPECT_EQ(QDir(data).entryList({"preferences.json.damaged-*"}, QDir::Files), aside);
    }

    // A value that would grow the file past the limit is kept for this run
    // only: the store never writes what its next start would set aside. The
    // other values, and those set after it, still reach the file; a smaller
    // value for the same key does too.
    QTemporaryDir root;
    auto store = PreferenceStore::open(root.filePath("prefs.json"));
    EXPECT_TRUE(written(store->setString("theme_mode_v1", "dark")));
    EXPECT_FALSE(written(store->setString("signature_png_v1", QString(PreferenceStore::kMaxFileBytes, 'A'))));
    EXPECT_EQ(store->getString("signature_png_v1").size(), PreferenceStore::kMaxFileBytes);
    EXPECT_TRUE(written(store->setString("locale_v1", "es")));
    auto reopened = PreferenceStore::open(root.filePath("prefs.json"));
    EXPECT_FALSE(reopened->contains("signature_png_v1"));
    EXPECT_EQ(reopened->getString("theme_mode_v1"), "dark");
    EXPECT_EQ(reopened->getString("locale_v1"), "es");
    EXPECT_TRUE(written(store->setString("signature_png_v1", "small")));
    EXPECT_EQ(PreferenceStore::open(root.filePath("prefs.json"))->getString("signature_png_v1"), "small");
}

// A file damaged at every start leaves only the newest few set aside, none
// larger than the limit; what is not a set-aside copy of the store's own
// naming (a user's file, a link) stays and is not counted.
TEST(PreferenceStore, FiftyDamagedStartsLeaveAFewSetAsideCopies)
{
    QTemporaryDir root;
    const QString data = root.filePath("Brontell Labs/Zuvo PDF Desk"), name = data + "/preferences.json";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString mine = data + "/preferences.json.damaged-mine";
    QFile user(mine);
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("my copy");
    user.close();
    ASSERT_TRUE(QFile::link(mine, data + "/preferences.json.damaged-20000101-000000-000"));
    for (int start = 0; start < 50; ++start) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (start % 2) // a 2 MB sparse file, over the limit
            ASSERT_TRUE(file.resize(2 * PreferenceStore::kMaxFileBytes));
        else
            file.write(QByteArray(PreferenceStore::kMaxFileBytes - 10, '[')); // damaged, under it
        file.close();
        std::unique_ptr<PreferenceStore> store;
        loggedWarnings([&] { store = PreferenceStore::openInDataFolder(data); });
        ASSERT_TRUE(store->usesFile());
    }
    const QFileInfoList aside = QDir(data).entryInfoList({"preferences.json.damaged-2*"}, QDir::Files | QDir::System);
    qint64 bytes = 0;
    int copies = 0;
    for (const QFileInfo &info : aside) {
        if (info.isSymLink())
            continue;
        ++copies;
        bytes += info.size();
        EXPECT_LE(info.size(), PreferenceStore::kMaxFileBytes) << info.fileName().toStdString();
    }
    EXPECT_GE(copies, 1);
    EXPECT_LE(copies, PreferenceStore::kSetAsideKept);
    EXPECT_LE(bytes, PreferenceStore::kSetAsideKept * PreferenceStore::kMaxFileBytes);
    EXPECT_EQ(QFile::symLinkTarget(data + "/preferences.json.damaged-20000101-000000-000"), mine);
    QFile kept(mine);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "my copy");
}

// Changes that do not reach the disk are told once, in the app's words,
// until a write saves everything again; a value too large for the file is
// told the same way. The failure comes from the folder sync that ends each
// write.
TEST(PreferenceStore, ChangesThatCannotBeSavedAreToldOnce)
{
    QTemporaryDir root;
    AppState &state = AppState::install(PreferenceStore::open(root.filePath("prefs.json")));
    PreferenceStore &store = state.sharedPrefs();
    const QString words = L10n::instance().current().settingsNotSaved();
    int told = 0;
    const QMetaObject::Connection counting = QObject::connect(&Notices::instance(), &Notices::changed, [&] {
        if (Notices::instance().shown() && Notices::instance().text() == words)
            ++told;
    });
    const auto settle = [] {
        PreferenceStore::waitForWrites();
        runQueuedWork();
    };
    const auto failingSyncs = [](const std::function<void()> &run) {
        const FolderSync before = setFolderSync([](int) {
            errno = ENOSPC;
            return -1;
        });
        run();
        setFolderSync(before);
    };

    EXPECT_TRUE(written(store.setString("theme_mode_v1", "dark")));
    settle();
    EXPECT_EQ(told, 0);
    failingSyncs([&] {
        EXPECT_FALSE(written(store.setString("theme_mode_v1", "light")));
        EXPECT_FALSE(written(store.setBool("tour_done_v1", true)));
        EXPECT_FALSE(written(store.setInt("count_v1", 3)));
        settle();
    });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(store.getString("theme_mode_v1"), "light"); // kept for this run

    // Saved again, then a new failure: told again.
    EXPECT_TRUE(written(store.setInt("count_v1", 4)));
    failingSyncs([&] {
        EXPECT_FALSE(written(store.setInt("count_v1", 5)));
        settle();
    });
    EXPECT_EQ(told, 2);

    EXPECT_TRUE(written(store.setInt("count_v1", 6)));
    EXPECT_FALSE(written(store.setString("signature_png_v1", QString(PreferenceStore::kMaxFileBytes, 'A'))));
    settle();
    EXPECT_EQ(told, 3);

    QObject::disconnect(counting);
    Notices::instance().dismiss();
    AppState::uninstall();
}

// A data folder the app cannot make its own and write (another user's, or
// a shared one that takes no files) still gives the choices the user saved
// there: the language, the theme and the finished first run. Nothing in it is
// written, moved or added, a damaged file included; every change lasts for
// this run, and the first one is told once, naming the folder. The store
// writes nothing because it cannot make the folder its own, not because a
// write fails: so it holds as root too, whom no mode stops.
TEST(PreferenceStore, AFolderThatCannotBeWrittenStillGivesTheSavedChoices)
{
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto entriesOf = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QString prefix = PreferenceStore::kKeyPrefix;
    const QByteArray saved = QJsonDocument(QJsonObject{{prefix + "locale_v1", "es"},
                                                       {prefix + "theme_mode_v1", "dark"},
                                                       {prefix + "onboarding_done_v1", true},
                                                       {prefix + "tour_done_v1", true}})
                                 .toJson();
    struct Case {
        const char *what;
        QByteArray file;
        std::function<bool(const QByteArray &folder)> close; // false: cannot be made here
    };
    const Case cases[] = {
        {"another user's folder, read-only", saved, [](const QByteArray &folder) {
             // Only root can give a folder away: elsewhere the next cases stand for it.
             return ::chown(folder.constData(), 65534, 65534) == 0 && ::chmod(folder.constData(), 0755) == 0;
         }},
        {"a shared (sticky) read-only folder of the user's", saved,
         [](const QByteArray &folder) { return ::chmod(folder.constData(), 01555) == 0; }},
        {"the same, its file damaged", "{\"zuvo.locale_v1\": \"es\"",
         [](const QByteArray &folder) { return ::chmod(folder.constData(), 01555) == 0; }},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString data = root.filePath("Brontell Labs/Zuvo PDF Desk"), name = data + "/preferences.json";
        ASSERT_TRUE(QDir().mkpath(data));
        {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        const QByteArray folder = QFile::encodeName(data);
        if (!c.close(folder)) {
            EXPECT_EQ(std::string(c.what), "another user's folder, read-only") << "cannot make " << c.what;
            continue;
        }
        ++made;
        struct stat before {};
        ASSERT_EQ(::lstat(folder.constData(), &before), 0);
        const QStringList entries = entriesOf(data);

        std::unique_ptr<PreferenceStore> store;
        const QStringList log = loggedWarnings([&] { store = PreferenceStore::openInDataFolder(data); });
        EXPECT_TRUE(log.value(0).contains(data)) << log.join('\n').toStdString();
        EXPECT_FALSE(store->usesFile());
        EXPECT_EQ(store->unwritableFolder(), data);
        AppState &state = AppState::install(std::move(store));
        const bool intact = c.file == saved;
        EXPECT_EQ(state.localeOverride()->languageOverride(), intact ? std::optional<QString>("es") : std::nullopt);
        EXPECT_EQ(state.themeMode()->mode(), intact ? ThemeModeNotifier::Dark : ThemeModeNotifier::Light);
        EXPECT_EQ(state.onboardingDone()->value(), intact);
        EXPECT_EQ(state.tourDone()->value(), intact);

        const QString words = L10n::instance().current().settingsFolderNotWritable(data);
        int told = 0;
        const QMetaObject::Connection counting = QObject::connect(&Notices::instance(), &Notices::changed, [&] {
            if (Notices::instance().shown() && Notices::instance().text() == words)
                ++told;
        });
        state.themeMode()->set(ThemeModeNotifier::System);
        EXPECT_FALSE(written(state.sharedPrefs().setBool("tour_done_v1", false)));
        EXPECT_FALSE(written(state.sharedPrefs().setString("whatsnew_seen_v1", "1.7.0")));
        PreferenceStore::waitForWrites();
        runQueuedWork();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(state.themeMode()->mode(), ThemeModeNotifier::System); // for this run
        EXPECT_EQ(state.sharedPrefs().getString("whatsnew_seen_v1"), "1.7.0");
        QObject::disconnect(counting);
        Notices::instance().dismiss();
        AppState::uninstall();

        struct stat after {};
        ASSERT_EQ(::lstat(folder.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(entriesOf(data), entries);
        EXPECT_EQ(contents(name), c.file);
        ::chmod(folder.constData(), 0700); // for the temporary folder's removal
    }
    EXPECT_GE(made, 2);
}

TEST(PreferenceStore, DataFolderIsMadePrivateAndALinkAtItOrAboveIsRefused)
{
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    const auto writeJson = [](const QString &path, const QJsonObject &json) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(QJsonDocument(json).toJson());
    };
    QTemporaryDir root, planted;
    const QString prefix = PreferenceStore::kKeyPrefix;

    // A normal open: both folders private, even as an older run under umask
    // 000 left them, and the file read and written there.
    const QString organisation = root.filePath("Brontell Labs"), data = organisation + "/Zuvo PDF Desk";
    ASSERT_TRUE(QDir().mkpath(data));
    for (const QString &open : {organisation, data})
        ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    writeJson(data + "/preferences.json", {{prefix + "theme_mode_v1", "dark"}});
    {
        auto store = PreferenceStore::openInDataFolder(data);
        EXPECT_TRUE(store->usesFile());
        EXPECT_EQ(modeOf(organisation), 0700u);
        EXPECT_EQ(modeOf(data), 0700u);
        EXPECT_EQ(store->getString("theme_mode_v1"), "dark");
        EXPECT_TRUE(written(store->setBool("tour_done_v1", true)));
    }
    EXPECT_TRUE(PreferenceStore::openInDataFolder(data)->getBool("tour_done_v1"));
    // A file another user planted while the folder was open is not read (only
    // root can give a file away, so elsewhere this part has nothing to do).
    if (::chown(QFile::encodeName(data + "/preferences.json").constData(), 65534, 65534) == 0) {
        EXPECT_FALSE(PreferenceStore::openInDataFolder(data)->getBool("tour_done_v1"));
    }

    // Another user's folder behind a link, holding preferences that would
    // skip the first-run pages: never read, never written, and left as it was.
    ASSERT_EQ(::chmod(QFile::encodeName(planted.path()).constData(), 0755), 0);
    const QString plantedFile = planted.filePath("preferences.json");
    ASSERT_TRUE(QDir().mkpath(planted.filePath("Zuvo PDF Desk")));
    writeJson(plantedFile, {{prefix + "onboarding_done_v1", true}});
    QFile::copy(plantedFile, planted.filePath("Zuvo PDF Desk/preferences.json"));
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray plantedBytes = contents(plantedFile);
    const auto entriesOf = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList plantedEntries = entriesOf(planted.path());
    const struct {
        const char *linkAt;
        QString link;
        QString dataFolder;
    } links[] = {
        {"the data folder", root.filePath("Linked/Zuvo PDF Desk"), root.filePath("Linked/Zuvo PDF Desk")},
        {"the organisation's folder", root.filePath("Linked Labs"), root.filePath("Linked Labs/Zuvo PDF Desk")},
    };
    ASSERT_TRUE(QDir().mkpath(root.filePath("Linked")));
    for (const auto &l : links) {
        ASSERT_TRUE(QFile::link(planted.path(), l.link)) << l.linkAt;
        std::unique_ptr<PreferenceStore> store;
        const QStringList log = loggedWarnings([&] { store = PreferenceStore::openInDataFolder(l.dataFolder); });
        // The log says which folder was refused, and why.
        EXPECT_EQ(log.size(), 1) << l.linkAt;
        EXPECT_TRUE(log.value(0).contains(QDir::cleanPath(l.link) + " is a link")) << log.join('\n').toStdString();
        EXPECT_FALSE(store->usesFile()) << l.linkAt;
        EXPECT_FALSE(store->getBool("onboarding_done_v1")) << l.linkAt;
        EXPECT_FALSE(written(store->setString("theme_mode_v1", "dark"))) << l.linkAt;
        EXPECT_EQ(store->getString("theme_mode_v1"), "dark") << l.linkAt; // kept for this run
        store.reset();
        EXPECT_EQ(contents(plantedFile), plantedBytes) << l.linkAt;
        EXPECT_EQ(contents(planted.filePath("Zuvo PDF Desk/preferences.json")), plantedBytes) << l.linkAt;
        EXPECT_EQ(entriesOf(planted.path()), plantedEntries) << l.linkAt;
        EXPECT_EQ(modeOf(planted.path()), 0755u) << l.linkAt;
    }
}

// What stands at the file's name when it is no file of the user's: never
// read, written through or replaced, and the store opens on the defaults at
// once (a pipe with no writer would hold a plain open forever).
TEST(PreferenceStore, ALinkOrSpecialFileAtItsNameIsLeftAlone)
{
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto typeOf = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    };
    const QString prefix = PreferenceStore::kKeyPrefix;
    QTemporaryDir home, other;
    const QString important = home.filePath("important.txt");
    const QString theirs = other.filePath("theirs.txt");
    const QString json = home.filePath("prefs-backup.json");
    for (const auto &[path, bytes] : {std::pair{important, QByteArray("my notes\n")},
                                      std::pair{theirs, QByteArray("another folder's file\n")},
                                      std::pair{json, QJsonDocument(QJsonObject{{prefix + "onboarding_done_v1", true}})
                                                          .toJson()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    struct Case {
        const char *what;
        std::function<bool(const QString &name)> plant; // false: cannot be made here
        QString target; // a link's target, unchanged after
    };
    const Case cases[] = {
        {"a link to the user's own file", [&](const QString &n) { return QFile::link(important, n); }, important},
        {"a link into another folder", [&](const QString &n) { return QFile::link(theirs, n); }, theirs},
        {"a link to JSON that would skip the first run", [&](const QString &n) { return QFile::link(json, n); }, json},
        {"a link to a device", [&](const QString &n) { return QFile::link("/dev/null", n); }, {}},
        {"a pipe", [](const QString &n) { return ::mkfifo(QFile::encodeName(n).constData(), 0600) == 0; }, {}},
        {"a socket", [](const QString &n) {
             // A socket's path is short (108 bytes): reached through the
             // folder's descriptor, however deep the test's folder lies.
             const int folder = ::open(QFile::encodeName(QFileInfo(n).absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             const QByteArray name = "/proc/self/fd/" + QByteArray::number(folder) + "/"
                                     + QFile::encodeName(QFileInfo(n).fileName());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const bool fits = name.size() < qsizetype(sizeof address.sun_path);
             std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
             const bool bound = fits && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             ::close(fd);
             ::close(folder);
             return bound;
         }, {}},
        // Only root may make a device node: elsewhere the links above stand for it.
        {"a device", [](const QString &n) {
             return ::mknod(QFile::encodeName(n).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }, {}},
    };
    const QByteArray importantBytes = contents(important), theirBytes = contents(theirs), jsonBytes = contents(json);
    int made = 0;
    for (const Case &c : cases) {
        QTemporaryDir root;
        const QString data = root.filePath("Brontell Labs/Zuvo PDF Desk"), name = data + "/preferences.json";
        ASSERT_TRUE(QDir().mkpath(data));
        if (!c.plant(name)) {
            EXPECT_EQ(std::string(c.what), "a device") << "cannot make " << c.what;
            continue;
        }
        ++made;
        const mode_t type = typeOf(name);
        std::unique_ptr<PreferenceStore> store;
        // A hang guard only: the open does not wait on a pipe at all. Were it
        // to, opening the writing end lets it go.
        auto opening = std::async(std::launch::async, [&] {
            return loggedWarnings([&] { store = PreferenceStore::openInDataFolder(data); });
        });
        if (opening.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the open waits";
            ::close(::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK));
        }
        const QStringList log = opening.get();
        ASSERT_TRUE(store) << c.what;
        EXPECT_EQ(log.size(), 1) << c.what << ": " << log.join('\n').toStdString();
        EXPECT_TRUE(log.value(0).contains(name)) << log.join('\n').toStdString();
        EXPECT_FALSE(store->usesFile()) << c.what;
        EXPECT_FALSE(store->getBool("onboarding_done_v1")) << c.what;
        QStringList later = loggedWarnings([&] {
            EXPECT_FALSE(written(store->setString("whatsnew_seen_v1", "1.7.0"))) << c.what;
            EXPECT_FALSE(written(store->setBool("tour_done_v1", true))) << c.what;
        });
        EXPECT_TRUE(later.isEmpty()) << c.what << ": told again: " << later.join('\n').toStdString();
        EXPECT_EQ(store->getString("whatsnew_seen_v1"), "1.7.0") << c.what; // kept for this run
        store.reset();
        EXPECT_EQ(typeOf(name), type) << c.what;
        if (!c.target.isEmpty()) {
            EXPECT_EQ(QFile::symLinkTarget(name), c.target) << c.what;
        }
        EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"preferences.json"})
            << c.what;
    }
    EXPECT_GE(made, 6);
    EXPECT_EQ(contents(important), importantBytes);
    EXPECT_EQ(contents(theirs), theirBytes);
    EXPECT_EQ(contents(json), jsonBytes);

    // A link or a pipe planted after the start, before a write: the write
    // leaves it (and what a link points at) alone and says so once; once it
    // is gone the next write lands in a file of its own.
    for (const auto &[what, type] : {std::pair{"a link", mode_t(S_IFLNK)}, std::pair{"a pipe", mode_t(S_IFIFO)}}) {
        QTemporaryDir root;
        const QString data = root.filePath("Brontell Labs/Zuvo PDF Desk"), name = data + "/preferences.json";
        auto store = PreferenceStore::openInDataFolder(data);
        ASSERT_TRUE(written(store->setString("theme_mode_v1", "dark"))) << what;
        ASSERT_TRUE(QFile::remove(name));
        ASSERT_TRUE(type == S_IFLNK ? QFile::link(important, name)
                                    : ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0) << what;
        const QStringList log = loggedWarnings([&] {
            EXPECT_FALSE(written(store->setString("theme_mode_v1", "light"))) << what;
            EXPECT_FALSE(written(store->setString("theme_mode_v1", "system"))) << what;
        });
        EXPECT_EQ(log.size(), 1) << what << ": " << log.join('\n').toStdString();
        EXPECT_TRUE(log.value(0).contains(name)) << log.join('\n').toStdString();
        EXPECT_EQ(typeOf(name), type) << what;
        EXPECT_EQ(contents(important), importantBytes);
        if (type == S_IFLNK) {
            EXPECT_EQ(QFile::symLinkTarget(name), important);
        }
        EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"preferences.json"}) << what;
        ASSERT_TRUE(QFile::remove(name));
        EXPECT_TRUE(written(store->setString("theme_mode_v1", "dark"))) << what;
        EXPECT_EQ(typeOf(name), mode_t(S_IFREG)) << what;
        EXPECT_EQ(PreferenceStore::openInDataFolder(data)->getString("theme_mode_v1"), "dark") << what;
    }
}

class SettingsStateTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.filePath("prefs.json"); }
    void TearDown() override { AppState::uninstall(); }
    AppState &start() { return AppState::install(PreferenceStore::open(path)); }
    void store(const char *key, const QJsonValue &value)
    {
        auto s = PreferenceStore::open(path);
        if (value.isString())
            s->setString(key, value.toString()).waitForFinished();
        else
            s->setBool(key, value.toBool()).waitForFinished();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SettingsStateTest, NoFileGivesTheDefaults)
{
    AppState &state = start();
    EXPECT_EQ(state.themeMode()->mode(), ThemeModeNotifier::Light);
    EXPECT_FALSE(state.localeOverride()->languageOverride().has_value());
    EXPECT_FALSE(state.onboardingDone()->value());
    EXPECT_FALSE(state.tourDone()->value());
    EXPECT_EQ(state.tourRequest()->count(), 0);
}

TEST_F(SettingsStateTest, StoredValuesAreReadStrictly)
{
    store("theme_mode_v1", "Dark"); // not exactly a mode name: light
    store("locale_v1", "fr");       // unsupported, but stays the override
    EXPECT_EQ(start().themeMode()->mode(), ThemeModeNotifier::Light);
    EXPECT_EQ(AppState::instance().localeOverride()->languageOverride(), QString("fr"));
    store("theme_mode_v1", "system");
    store("locale_v1", "");
    EXPECT_EQ(start().themeMode()->mode(), ThemeModeNotifier::System);
    EXPECT_FALSE(AppState::instance().localeOverride()->languageOverride().has_value());
}

TEST_F(SettingsStateTest, SetsChangeStateAtOnceAndPersist)
{
    AppState &state = start();
    int themeChanges = 0;
    QObject::connect(state.themeMode(), &ThemeModeNotifier::modeChanged, [&] { ++themeChanges; });
    state.themeMode()->set(ThemeModeNotifier::Dark);
    EXPECT_EQ(themeChanges, 1);
    state.localeOverride()->set("iw");
    EXPECT_EQ(state.localeOverride()->languageOverride(), QString("he"));
    state.onboardingDone()->set();
    state.tourDone()->set(false);
    state.tourRequest()->request();
    EXPECT_EQ(state.tourRequest()->count(), 1);
    state.sharedPrefs().setBool("flush_v1", true).waitForFinished(); // writes run in order

    AppState &next = start();
    EXPECT_EQ(next.themeMode()->mode(), ThemeModeNotifier::Dark);
    EXPECT_EQ(next.localeOverride()->languageOverride(), QString("he"));
    EXPECT_TRUE(next.onboardingDone()->value());
    EXPECT_EQ(next.tourRequest()->count(), 0); // never stored

    // The automatic language removes the key: the next start follows the system.
    next.localeOverride()->set("");
    next.sharedPrefs().setBool("flush_v1", true).waitForFinished();
    EXPECT_FALSE(PreferenceStore::open(path)->contains("locale_v1"));
}

TEST(AppStateContainer, WithoutThePresetItIsAProgrammingError)
{
    AppState::uninstall();
    try {
        AppState::instance();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "sharedPrefsProvider must be overridden");
    }
}
