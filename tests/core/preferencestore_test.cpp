#include "core/appstate.h"
#include "core/preferencestore.h"
#include "core/settingsstate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>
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

    // A damaged file reads as an empty store.
    QFile damaged(dir.filePath("damaged.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not json");
    damaged.close();
    EXPECT_FALSE(PreferenceStore::open(damaged.fileName())->contains("locale_v1"));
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
