#include "app/appframe.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "app/desktopsettings.h"
#include "core/deviceprofile.h"
#include "app/startup.h"
#include "ui/tour/guidedtour.h"
#include "ui/tour/tourgeometry.h"
#include "ui/tour/tourtargets.h"
#include "features/home/homecontroller.h"

#include "support/appharness.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

class StillDesktop : public DesktopSettings {
public:
    bool prefersDark() const override { return false; }
    bool animationsEnabled() const override { return false; } // scrolling and the spotlight jump
};

// The whole app over a fresh profile in English, at a given window size.
class HomeTourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = &AppState::install(PreferenceStore::open(dir.filePath("prefs.json")));
        frame = std::make_unique<AppFrame>(*state, desktop, device, [] { return QStringList{"en"}; });
        AppRouter::instance().go("/");
    }
    void TearDown() override
    {
        engine.reset(); // takes the tour layer with it
        frame.reset();
        AppState::uninstall();
    }
    void load(QSize size = {1280, 820})
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        configureEngine(*engine);
        engine->load(QUrl("qrc:/Zuvo/app/qml/Main.qml"));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        window->resize(size);
        skipSplash(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
    }
    QQuickItem *shown(const QString &name)
    {
        QList<QQuickItem *> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == name && items[i]->isVisible())
                return items[i];
            items += items[i]->childItems(); // repeater and loader items have no QObject parent
        }
        return nullptr;
    }
    void click(QQuickItem *item, QPointF at = {-1, -1})
    {
        if (at.x() < 0)
            at = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    bool tourShown() { return waitFor([&] { return shown("tourCard") != nullptr; }); }
    // Returns once every tour wait home has started by now is over: a timer
    // of the same length started later fires later, however slow the machine.
    bool pastTourDelay()
    {
        bool passed = false;
        QTimer::singleShot(HomeController::kTourDelayMs + 1, [&passed] { passed = true; });
        return waitFor([&] { return passed; });
    }

    QTemporaryDir dir;
    AppState *state = nullptr;
    StillDesktop desktop;
    DeviceProfile device{8, 16384};
    std::unique_ptr<AppFrame> frame;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

class HomeTourSizes : public HomeTourTest, public ::testing::WithParamInterface<QSize> {};

} // namespace

// A new user: no tour while the first-run pages are up; once they are done,
// five steps around home and the shell, each target in view inside its hole;
// Done records the tour as seen.
TEST_P(HomeTourSizes, ANewUserIsShownTheTourOnceTheFirstRunPagesAreDone)
{
    load(GetParam());
    ASSERT_TRUE(waitFor([&] { return shown("onboardingScreen") != nullptr; }));
    ASSERT_TRUE(pastTourDelay());
    EXPECT_FALSE(GuidedTour::instance().isShowing()) << "the first-run pages come first";

    click(shown("onboardingSkip"));
    ASSERT_TRUE(state->onboardingDone()->value());
    ASSERT_TRUE(tourShown());
    auto *overlay = shown("tourOverlay");
    TourSession *session = GuidedTour::instance().session();
    ASSERT_EQ(session->count(), 5);

    const struct {
        TourTarget *target;
        const char *title;
    } steps[] = {
        {TourTargets::openPdf(), "Open a PDF"}, {TourTargets::tools(), "Quick tools"},
        {TourTargets::images(), "Image converter"}, {TourTargets::menu(), "Your menu"},
        {TourTargets::settings(), "Settings"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(steps[i].title);
        EXPECT_EQ(shown("tourCounter")->property("text").toString(), QString("%1 of 5").arg(i + 1));
        EXPECT_EQ(shown("tourTitle")->property("text").toString(), steps[i].title);
        // Once scrolled into view the hole sits around the target.
        const QRectF bounds = tourgeometry::bounds(overlay->size(), {});
        EXPECT_TRUE(waitFor([&] {
            const auto r = steps[i].target->rectIn(overlay);
            return r && bounds.contains(r->center()) && !session->hole().isEmpty()
                   && session->hole() == tourgeometry::hole(*r, overlay->size(), {});
        }));
        auto *card = shown("tourCard");
        EXPECT_EQ(card->width(), overlay->width() - 32 < 320 ? overlay->width() - 32 : 320);
        EXPECT_EQ(shown("tourSkip") != nullptr, i < 4) << "no Skip on the last step";
        EXPECT_EQ(shown("tourNext")->property("text").toString(), i < 4 ? "Next" : "Done");
        if (i == 1) { // a tap on the target inside the hole does nothing
            click(overlay, session->hole().center());
            EXPECT_EQ(AppRouter::instance().path(), "/");
        }
        click(shown("tourNext"));
    }
    EXPECT_FALSE(GuidedTour::instance().isShowing());
    EXPECT_TRUE(state->tourDone()->value());
    EXPECT_TRUE(state->sharedPrefs().getBool("tour_done_v1"));
    EXPECT_TRUE(waitFor([&] { return shown("tourOverlay") == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Window, HomeTourSizes, ::testing::Values(QSize(1280, 820), QSize(600, 900)),
                         [](const auto &info) { return info.param.width() >= 900 ? "Wide" : "Narrow"; });

TEST_F(HomeTourTest, AReturningUserIsNotShownTheTour)
{
    becomeReturningUser(*state);
    load();
    ASSERT_TRUE(pastTourDelay());
    EXPECT_FALSE(GuidedTour::instance().isShowing());
    EXPECT_EQ(shown("tourOverlay"), nullptr);
}

// "Get started" in the settings clears the flag, goes home and the tour runs
// again, following the window; Skip ends it and records it as seen.
TEST_F(HomeTourTest, TheSettingsTourButtonShowsTheTourAgain)
{
    becomeReturningUser(*state);
    load();
    AppRouter::instance().push("/settings");
    QQuickItem *button = nullptr;
    ASSERT_TRUE(waitFor([&] { return (button = shown("tourButton")) != nullptr; }));
    click(button);
    EXPECT_EQ(AppRouter::instance().path(), "/");
    EXPECT_FALSE(state->tourDone()->value());
    ASSERT_TRUE(tourShown());
    EXPECT_EQ(GuidedTour::instance().session()->count(), 5);
    auto *overlay = shown("tourOverlay");
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_TRUE(overlay->isAncestorOf(window->activeFocusItem())) << "keys stay in the card";
    }

    // A resize moves the hole with its target after the next frame.
    TourSession *session = GuidedTour::instance().session();
    const QRectF before = session->hole();
    window->resize(700, 900);
    EXPECT_TRUE(waitFor([&] {
        const auto r = TourTargets::openPdf()->rectIn(overlay);
        return r && session->hole() != before && session->hole() == tourgeometry::hole(*r, overlay->size(), {})
               && session->cardWidth() == 320 && session->cardLeft() == (700 - 320) / 2;
    }));

    click(shown("tourSkip"));
    EXPECT_FALSE(GuidedTour::instance().isShowing());
    EXPECT_TRUE(state->tourDone()->value());
    ASSERT_TRUE(pastTourDelay());
    EXPECT_FALSE(GuidedTour::instance().isShowing()) << "home's two triggers started one tour";
}
