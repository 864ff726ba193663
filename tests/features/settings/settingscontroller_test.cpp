/*
 * Tests SettingsController against a real AppState whose preferences live in a temporary file,
 * with OpenActions handlers replaced by recorders. The clearRecents handler counts calls and keeps
 * the callback it is given in pendingStore, so each test decides when storing the cleared list
 * completes and can check what happens before and after. SetUp and TearDown install and remove
 * both the handlers and the AppState, since both are process-wide.
 */
#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "features/settings/settingscontroller.h"
#include "features/shell/openactions.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {
class SettingsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from an empty preferences file in its own temporary folder.
        AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        OpenActions::instance().setHandlers({
            .clearRecents = [this](std::function<void()> stored) { ++clears; pendingStore = std::move(stored); },
            .showNotice = [this](const QString &text) { notices << text; },
        });
        L10n::instance().setLanguage("en");
    }
    void TearDown() override
    {
        OpenActions::instance().setHandlers({});
        AppState::uninstall();
    }
    PreferenceStore &prefs() { return AppState::instance().sharedPrefs(); }

    QTemporaryDir dir;
    int clears = 0;
    std::function<void()> pendingStore;
    QStringList notices;
};
} // namespace

TEST_F(SettingsControllerTest, ThemeChoiceAppliesAndStoresOnlyAChange)
{
    SettingsController settings;
    QSignalSpy changed(&settings, &SettingsController::themeModeChanged);
    EXPECT_EQ(settings.themeMode(), ThemeModeNotifier::Light);
    // Choosing the mode already selected emits nothing.
    settings.chooseThemeMode(ThemeModeNotifier::Light); // already selected
    EXPECT_EQ(changed.count(), 0);
    settings.chooseThemeMode(ThemeModeNotifier::Dark);
    EXPECT_EQ(settings.themeMode(), ThemeModeNotifier::Dark);
    EXPECT_EQ(changed.count(), 1);
    // Only the change is stored, as dark under theme_mode_v1.
    EXPECT_EQ(prefs().getString("theme_mode_v1"), "dark");
}

TEST_F(SettingsControllerTest, LanguageChoiceIncludingAStoredLanguageWithoutTexts)
{
    SettingsController settings;
    LocaleNotifier &locale = *AppState::instance().localeOverride();
    const struct { const char *stored; const char *shown; } cases[] = {
        {"", "auto"}, {"es", "es"}, {"en", "en"}, {"en-GB", "en"}, {"de", "es"}, {"fr", "es"}};
    for (const auto &c : cases) {
        locale.set(c.stored);
        EXPECT_EQ(settings.language(), c.shown) << c.stored;
    }
    locale.set("de");
    // "de" shows Spanish: choosing Spanish keeps the stored choice as is,
    // English and "auto" replace it.
    settings.chooseLanguage("es");
    EXPECT_EQ(locale.languageOverrideText(), "de");
    settings.chooseLanguage("en");
    EXPECT_EQ(locale.languageOverrideText(), "en");
    settings.chooseLanguage("auto");
    // Choosing auto removes the override and its key from the preferences.
    EXPECT_EQ(locale.languageOverride(), std::nullopt);
    EXPECT_FALSE(prefs().contains("locale_v1"));
    // An unknown choice is ignored, leaving the override unset.
    settings.chooseLanguage("xx"); // not a segment
    EXPECT_EQ(locale.languageOverride(), std::nullopt);
}

TEST_F(SettingsControllerTest, TourRestartClearsTheFlagRequestsAndGoesHome)
{
    SettingsController settings;
    AppState::instance().tourDone()->set(true);
    const int before = AppState::instance().tourRequest()->count();
    AppRouter::instance().go("/tools");
    AppRouter::instance().push("/settings");
    settings.restartTour();
    EXPECT_FALSE(AppState::instance().tourDone()->value());
    EXPECT_EQ(AppState::instance().tourRequest()->count(), before + 1);
    EXPECT_EQ(AppRouter::instance().path(), "/");
    // restartTour replaces the stack with the home route rather than pushing it.
    EXPECT_FALSE(AppRouter::instance().canPop()); // went, not pushed
}

TEST_F(SettingsControllerTest, ClearingAsksFirstAndNoticesInTheLanguageOfThePress)
{
    auto settings = std::make_unique<SettingsController>();
    QSignalSpy asked(settings.get(), &SettingsController::confirmClearRequested);
    // beginClear only asks, through confirmClearRequested; the recents are untouched until
    // confirmClear.
    settings->beginClear();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(clears, 0); // nothing until confirmed
    EXPECT_EQ(settings->property("clearTitle").toString(), "Clear the recent files list?");
    EXPECT_EQ(settings->property("clearConfirm").toString(), "Clear");

    L10n::instance().setLanguage("es"); // switched while the dialog is up
    settings->confirmClear();
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(notices.isEmpty()); // only once the list is stored
    // Running the kept callback completes the store; the notice appears only then, in English
    // although Spanish was set before confirming.
    pendingStore();
    EXPECT_EQ(notices, QStringList{"Recent files list cleared."});

    // A screen that is gone by then shows nothing.
    settings->beginClear();
    settings->confirmClear();
    // The controller is destroyed before its store completes; completing it afterwards adds no
    // notice.
    settings.reset();
    pendingStore();
    EXPECT_EQ(notices.size(), 1);
    L10n::instance().setLanguage("en");
}
