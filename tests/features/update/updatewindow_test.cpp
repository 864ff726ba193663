/*
 * Drives the update window in a running app by setting UpdateNotifier's state directly, then
 * checks the QML items found by object name. offered builds one fixed 1.8.0 offer, so tests vary
 * only whether it is mandatory, its phase and its progress. The first test dismisses an optional
 * offer, brings it back from the About row, and checks that the window is idle while downloading.
 * The second checks that a mandatory offer cannot be dismissed and still allows a retry after a
 * failure.
 */
#include "features/update/updatenotifier.h"
#include "support/appwindowtest.h"
#include "support/testing.h"

namespace zuvo {
namespace {

class UpdateWindowTest : public test::AppWindowTest {
protected:
    // progress is a fraction: 0.374 shows as "Downloading… 37%".
    static UpdateState offered(bool mandatory, UpdatePhase phase = UpdatePhase::available, double progress = 0)
    {
        UpdateInfo info{.version = "1.8.0", .url = QUrl("https://localhost/p.deb"), .sha256 = QString(64, 'a'),
                        .mandatory = mandatory, .notes = {"Faster start", "Sharper pages"}};
        return UpdateState{.phase = phase, .info = info, .progress = progress};
    }
    QQuickItem *overlay() const { return find("updateOverlay"); }
};

TEST_F(UpdateWindowTest, TheWindowStandsOverThePageAndTheAboutRowBringsItBack)
{
    // A tall window keeps the Settings About row, and its button, on screen.
    startApp(1280, 1900); // the About card stays in view
    UpdateNotifier &updates = UpdateNotifier::of(AppState::instance());
    AppRouter::instance().go("/settings");
    QQuickItem *rowButton = nullptr;
    ASSERT_TRUE(waitFor([&] { return (rowButton = find("updateRowButton")) != nullptr; }));
    EXPECT_EQ(rowButton->property("text").toString(), "Check for updates");

    updates.setState(offered(false));
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
    EXPECT_EQ(find("updateReadyLine")->property("text").toString(), "Zuvo PDF Desk 1.8.0 is ready (you have 1.7.0).");
    EXPECT_EQ(find("updateNotes")->property("count").toInt(), 2);
    // The required line appears only for a mandatory offer.
    EXPECT_EQ(find("updateRequiredLine"), nullptr);
    QObject *overlays = window->findChild<QObject *>("appOverlays");
    // While the splash is not done, the overlay is gone. Restoring splashDone lets the rest of the
    // test reach the overlay's buttons.
    overlays->setProperty("splashDone", false);
    EXPECT_EQ(overlay(), nullptr) << "not over the splash";
    overlays->setProperty("splashDone", true);

    click(find("updateLaterButton"));
    ASSERT_TRUE(waitFor([&] { return overlay() == nullptr; }));
    // After Later, the row offers "Update now" and repeats the ready line as its status.
    EXPECT_EQ(rowButton->property("text").toString(), "Update now");
    EXPECT_EQ(find("updateRowStatus")->property("text").toString(), "Zuvo PDF Desk 1.8.0 is ready (you have 1.7.0).");
    click(rowButton);
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));

    // While downloading the buttons rest.
    updates.setState(offered(false, UpdatePhase::downloading, 0.374));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *line = find("updateStatusLine");
        return line && line->property("text").toString() == "Downloading… 37%";
    }));
    // While downloading, the Update button keeps focus but no press acts, and Later is disabled.
    EXPECT_FALSE(find("updateNowButton")->property("acts").toBool()) << "busy: it keeps the keys, no press acts";
    EXPECT_FALSE(find("updateLaterButton")->isEnabled());
    EXPECT_TRUE(find("updateProgress") != nullptr);
}

TEST_F(UpdateWindowTest, AMandatoryUpdateHasNoWayOut)
{
    startApp(1280, 820);
    UpdateNotifier &updates = UpdateNotifier::of(AppState::instance());
    updates.setState(offered(true));
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
    EXPECT_EQ(find("updateLaterButton"), nullptr);
    EXPECT_NE(find("updateRequiredLine"), nullptr);
    // Neither Escape nor a click near the window's corner closes a mandatory offer.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    settleView();
    EXPECT_NE(overlay(), nullptr);
    EXPECT_TRUE(updates.showWindow());

    updates.setState(offered(true, UpdatePhase::failed));
    // The failure is set on a copy of the current state, and the whole state is then set again.
    UpdateState failed = updates.state();
    failed.failure = UpdateFailure::badFile;
    updates.setState(failed);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *button = find("updateNowButton");
        return button && button->property("label").toString() == "Try again";
    }));
    // The retry button stays enabled, so a mandatory update can still be tried again.
    EXPECT_TRUE(find("updateNowButton")->isEnabled());
}

} // namespace
} // namespace zuvo
