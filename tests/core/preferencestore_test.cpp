#include "core/appstate.h"
#include "core/preferencestore.h"
#include "core/settingsstate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/qtprinters.h"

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
