#include "core/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "core/desktopsettings.h"
#include "core/deviceprofile.h"
#include "core/startup.h"
#include "core/uimetrics.h"
#include "support/qtprinters.h"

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
        engine.load(QUrl("qrc:/Zuvo/core/qml/Main.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

        EXPECT_TRUE(shown(window, "introSplash"));
        EXPECT_FALSE(shown(window, "onboardingScreen")) << "the pages wait for the splash";
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(window, "onboardingScreen"); }, 5000));
        EXPECT_FALSE(shown(window, "introSplash"));

        auto *pages = window->findChild<QQuickItem *>("onboardingScreen");
        EXPECT_TRUE(pages->hasActiveFocus()) << "the keys reach the pages at once";
        QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(state.onboardingDone()->value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(window, "onboardingScreen"); }, 2000));
    }
    AppState::uninstall();
}
