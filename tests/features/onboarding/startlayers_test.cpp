#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "app/startup.h"
#include "ui/tour/guidedtour.h"
#include "ui/uimetrics.h"
#include "ui/uikit.h"
#include "features/home/homecontroller.h"
#include "features/whatsnew/whatsnewnotifier.h"
#include "support/appharness.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

class StillDesktop : public DesktopSettings {
public:
    bool prefersDark() const override { return false; }
    bool animationsEnabled() const override { return false; } // reduced motion: the splash ends after 250 ms
};

bool shown(QQuickWindow *window, const char *name)
{
    auto *item = window->findChild<QQuickItem *>(name);
    return item && item->isVisible();
}

} // namespace

// A fresh profile: the splash, then the first-run pages until they are left;
// the pages come after the splash and never again once done.
namespace {

// The names of the headings a screen reader finds under `node`.
QStringList readerHeadings(QAccessibleInterface *node)
{
    QStringList names;
    if (!node)
        return names;
    if (node->role() == QAccessible::Heading && !node->state().invisible)
        names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        names += readerHeadings(node->child(i));
    return names;
}

} // namespace

TEST(StartLayers, SplashThenFirstRunPagesOnAFreshProfile)
{
    QTemporaryDir dir;
    AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
    StillDesktop desktop;
    DeviceProfile device{8, 16384};
    {
        AppFrame frame(state, desktop, device, [] { return QStringList{"en"}; });
        ASSERT_TRUE(UiMetrics::instance().reduceMotion());
        AppRouter::instance().go("/");
        QQmlApplicationEngine engine;
        configureEngine(engine);
        engine.load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));

        EXPECT_TRUE(shown(window, "introSplash"));
        EXPECT_FALSE(shown(window, "onboardingScreen")) << "the pages wait for the splash";
        ASSERT_TRUE(waitFor([&] { return shown(window, "onboardingScreen"); }));
        EXPECT_FALSE(shown(window, "introSplash"));

        // The keys land on the shown page's heading and reach the pages from
        // there; a reader finds no heading of the page beside it, off screen.
        QQuickItem *focused = nullptr;
        ASSERT_TRUE(waitFor([&] {
            focused = window->activeFocusItem();
            QAccessibleInterface *node = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return node && node->role() == QAccessible::Heading;
        }));
        const QString title = QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(readerHeadings(QAccessible::queryAccessibleInterface(window)), QStringList{title});
        // The next page's heading takes the keys, so it is read out.
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_TRUE(waitFor([&] {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window->activeFocusItem());
            return node && node->role() == QAccessible::Heading && node->text(QAccessible::Name) != title;
        }));
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(state.onboardingDone()->value());
        EXPECT_TRUE(waitFor([&] { return !shown(window, "onboardingScreen"); }));
    }
    AppState::uninstall();
}

namespace {

// The visible item of that name (loader and repeater items have no QObject
// parent, so the item tree is walked).
QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == name && items[i]->isVisible())
            return items[i];
        items += items[i]->childItems();
    }
    return nullptr;
}

void click(QQuickWindow *window, QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

// A launch draws the window before it builds the pages (most of the
// start-up's work): they come right after the first frame, and the splash
// over them starts only once they are there.
TEST(StartLayers, TheFirstFrameComesBeforeThePagesAndTheSplashWaitsForThem)
{
    QTemporaryDir dir;
    AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
    becomeReturningUser(state);
    StillDesktop desktop;
    DeviceProfile device{8, 16384};
    {
        AppFrame frame(state, desktop, device, [] { return QStringList{"en"}; });
        AppRouter::instance().go("/");
        QQmlApplicationEngine engine;
        configureEngine(engine);
        ASSERT_TRUE(loadMainWindow(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        auto *splash = window->findChild<QQuickItem *>("introSplash");
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(visibleItem(window, "homeScreen"), nullptr) << "no page before the first frame";
        EXPECT_EQ(window->findChild<QObject *>("savedDialog"), nullptr) << "nor the dialogs";
        EXPECT_FALSE(splash->property("started").toBool());

        window->resize(1280, 820);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
        ASSERT_TRUE(waitFor([&] { return visibleItem(window, "homeScreen") != nullptr; }));
        EXPECT_NE(window->findChild<QObject *>("savedDialog"), nullptr);
        EXPECT_TRUE(splash->property("started").toBool());
        EXPECT_TRUE(waitFor([&] { return !shown(window, "introSplash"); })) << "the splash ends";
    }
    AppState::uninstall();
}

// The what's-new card from the profile a start finds: a new user goes through
// the first-run pages and the tour and never sees it (this version is stored
// at once); a user updating from an earlier version sees it once the tour is
// done, and "Got it" stores this version.
TEST(StartLayers, WhatsNewCardOnlyForAnUpdatingUser)
{
    const struct {
        const char *why;
        const char *seenBefore; // nullptr: a profile with nothing in it
        bool firstRunDone;
        bool cardShown;
    } cases[] = {
        {"an empty profile", nullptr, false, false},
        {"an update from 1.6.0", "1.6.0", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir dir;
        AppState &state = AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        if (c.seenBefore)
            state.sharedPrefs().setString(WhatsNewNotifier::kSeenKey, c.seenBefore);
        if (c.firstRunDone)
            state.onboardingDone()->set();
        StillDesktop desktop;
        DeviceProfile device{8, 16384};
        {
            AppFrame frame(state, desktop, device, [] { return QStringList{"en"}; });
            AppRouter::instance().go("/");
            QQmlApplicationEngine engine;
            configureEngine(engine);
            engine.load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
            ASSERT_EQ(engine.rootObjects().size(), 1);
            auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
            window->resize(1280, 820);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
            const QString seenAtStart = c.cardShown ? QString(c.seenBefore) : UiKit::version();
            EXPECT_EQ(state.sharedPrefs().getString(WhatsNewNotifier::kSeenKey), seenAtStart)
                << "a new user is recorded at the first start";

            skipSplash(window);
            if (!c.firstRunDone) {
                ASSERT_TRUE(waitFor([&] { return visibleItem(window, "onboardingScreen"); }));
                click(window, visibleItem(window, "onboardingSkip"));
            }
            ASSERT_TRUE(waitFor([&] { return visibleItem(window, "tourCard"); }));
            EXPECT_EQ(visibleItem(window, "whatsNewCard"), nullptr) << "the card waits for the tour";
            click(window, visibleItem(window, "tourSkip"));
            ASSERT_TRUE(state.tourDone()->value());

            if (c.cardShown) {
                ASSERT_TRUE(waitFor([&] { return visibleItem(window, "whatsNewCard"); }));
                click(window, visibleItem(window, "whatsNewGotIt"));
                EXPECT_TRUE(waitFor([&] { return !visibleItem(window, "whatsNewCard"); }));
            } else {
                ASSERT_TRUE(waitForFrame(window)); // what the user sees once the tour is gone
                EXPECT_EQ(visibleItem(window, "whatsNewCard"), nullptr);
            }
            // The write of a new user is not waited for by the app.
            EXPECT_TRUE(waitFor(
                [&] { return state.sharedPrefs().getString(WhatsNewNotifier::kSeenKey) == UiKit::version(); }))
                << state.sharedPrefs().getString(WhatsNewNotifier::kSeenKey).toStdString();
        }
        AppState::uninstall();
        EXPECT_FALSE(WhatsNewNotifier::build(*PreferenceStore::open(dir.filePath("prefs.json"))))
            << "the next start shows no card";
    }
}
