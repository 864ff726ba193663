/*
 * Exercises the guided tour in a real 800x600 window. The fixture places Quick items, binds each
 * one to a TourTarget, and starts tours through the process-wide GuidedTour. The tests then check
 * which steps survive, where the spotlight hole and the card go, how often the done callback runs,
 * and how a session ends. Further tests check that QML views pass a TourAnchor key between items
 * as their visibility changes, and that SpotlightPainter either animates between holes or jumps
 * when animation is off.
 */
#include "app/startup.h"
#include "ui/tour/guidedtour.h"
#include "ui/tour/spotlightpainter.h"
#include "ui/tour/touranchor.h"
#include "ui/tour/tourtargets.h"
#include "support/appharness.h"
#include "support/qtprinters.h"
#include "support/testing.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zuvo;

namespace {

// A window with five places the tour can point at, each carried by its own
// anchor: shown, hidden, without a size, not in a window, and shown again.
class GuidedTourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        // Items are placed only after the window is exposed; kHangGuardMs caps the wait, so a
        // platform that never exposes fails the test instead of blocking it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
        // layer covers the whole window; it is the item later handed to attachLayer, and one test
        // deletes it.
        layer = place({0, 0, 800, 600});
        shown = place({40, 60, 120, 30});
        hidden = place({40, 200, 120, 30});
        // hidden keeps its geometry but is invisible, so any step pointing at it is expected to be
        // dropped.
        hidden->setVisible(false);
        // unsized has zero width, which also disqualifies its step.
        unsized = place({40, 300, 0, 30});
        alsoShown = place({500, 400, 100, 50});
        // Labels run t0 to t4, and steps() indexes this vector, so steps({0, 4}) means the targets
        // carrying shown and alsoShown.
        for (int i = 0; i < 5; ++i)
            targets.push_back(std::make_unique<TourTarget>(QStringLiteral("t%1").arg(i)));
        targets[0]->carry(shown);
        targets[1]->carry(hidden);
        targets[2]->carry(unsized);
        // loose has no parent item, so it sits in no window, and its step is expected to be
        // dropped.
        targets[3]->carry(&loose); // in no window
        targets[4]->carry(alsoShown);
    }
    void TearDown() override
    {
        // GuidedTour::instance() outlives every test, and a start is ignored while a session
        // shows, so any tour still open is skipped here so the next test's start is not swallowed.
        if (TourSession *session = GuidedTour::instance().session())
            session->skip(); // the slot is process-wide
    }
    QQuickItem *place(const QRectF &box)
    {
        // Parenting to the content item puts the item in the window's scene and lets the item tree
        // free it with the window.
        auto *item = new QQuickItem(window.contentItem());
        item->setPosition(box.topLeft());
        item->setSize(box.size());
        return item;
    }
    QList<TourStep> steps(std::initializer_list<int> which)
    {
        QList<TourStep> list;
        for (int i : which)
            list << TourStep{targets[i].get(), QStringLiteral("title %1").arg(i), QStringLiteral("body %1").arg(i)};
        return list;
    }

    QQuickWindow window;
    QQuickItem loose;
    QQuickItem *layer = nullptr, *shown = nullptr, *hidden = nullptr, *unsized = nullptr, *alsoShown = nullptr;
    std::vector<std::unique_ptr<TourTarget>> targets;
};

} // namespace

TEST_F(GuidedTourTest, KeepsOnlyStepsWhoseAnchorIsLaidOutAndCountsThoseAlone)
{
    int done = 0;
    // Of the five steps, only 0 and 4 have a visible, sized item inside a window, so count() is 2
    // and the tour opens on step 0.
    GuidedTour::instance().start(shown, steps({0, 1, 2, 3, 4}), [&] { ++done; });
    TourSession *session = GuidedTour::instance().session();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(GuidedTour::instance().isShowing());
    EXPECT_EQ(session->count(), 2);
    EXPECT_EQ(session->title(), "title 0");
    EXPECT_FALSE(session->isLast());

    session->attachLayer(layer);
    EXPECT_TRUE(session->hasTarget());
    // shown is (40, 60, 120, 30) grown by 8 on each side, giving (32, 52, 136, 46); the hole's
    // bottom is 98, and the card sits 14 below it.
    EXPECT_EQ(session->hole(), QRectF(32, 52, 136, 46));
    EXPECT_EQ(session->cardTop(), 98 + 14);

    session->next();
    EXPECT_EQ(session->title(), "title 4");
    EXPECT_TRUE(session->isLast());
    // alsoShown (500, 400, 100, 50) grows to (492, 392, 116, 66) with its bottom at 458; that
    // leaves 134 before the 592 bound, too little for the card, so the card goes 14 above the
    // hole.
    EXPECT_EQ(session->hole(), QRectF(492, 392, 116, 66)) << "the card goes above it";
    EXPECT_EQ(session->cardTop(), 392 - 14 - 190);
    EXPECT_EQ(done, 0);

    // next() on the last step finishes the tour: done runs exactly once and the slot is freed.
    session->next(); // Done
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(GuidedTour::instance().isShowing());
}

TEST_F(GuidedTourTest, WithNoStepLeftDoneIsCalledAtOnceAndNothingShows)
{
    int done = 0;
    // Steps 1, 2 and 3 are all dropped (hidden, zero width, no window), so done runs at once and
    // no session is created.
    GuidedTour::instance().start(shown, steps({1, 2, 3}), [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(GuidedTour::instance().isShowing());

    // After release, target 0 carries no item, so its only step is dropped as well.
    targets[0]->release(shown);
    GuidedTour::instance().start(shown, steps({0}), [&] { ++done; });
    EXPECT_EQ(done, 2) << "an anchor nobody carries";
    EXPECT_FALSE(GuidedTour::instance().isShowing());
}

TEST_F(GuidedTourTest, ASecondStartWhileOneShowsIsIgnored)
{
    int first = 0, second = 0;
    GuidedTour::instance().start(shown, steps({0, 4}), [&] { ++first; });
    TourSession *session = GuidedTour::instance().session();
    // The running session stays in place, and this call's callback is expected never to run, even
    // after the tour ends.
    GuidedTour::instance().start(shown, steps({4}), [&] { ++second; });
    EXPECT_EQ(GuidedTour::instance().session(), session);
    EXPECT_EQ(session->count(), 2);

    session->skip();
    // Skipping an already ended session must not run first's callback a second time.
    session->skip(); // the layer may still forward a late tap
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "the ignored call's callback never runs";
    EXPECT_FALSE(GuidedTour::instance().isShowing());
}

TEST_F(GuidedTourTest, ATargetThatDisappearsEndsTheTourOnceAfterTheFrame)
{
    int done = 0;
    GuidedTour::instance().start(shown, steps({0, 4}), [&] { ++done; });
    TourSession *session = GuidedTour::instance().session();
    session->attachLayer(layer);
    // Hiding the current target while a session runs stands in for a layout change that takes it
    // off screen.
    shown->setVisible(false); // a layout change takes it away
    session->rebuild();
    EXPECT_FALSE(session->hasTarget()) << "nothing is shown";
    // Two rebuilds in the same frame leave done at 0; after the frame it is exactly 1, so the end
    // is deferred and happens once.
    session->rebuild();
    EXPECT_EQ(done, 0) << "not before the frame";
    EXPECT_TRUE(waitFor([&] { return done > 0; }));
    ASSERT_TRUE(waitForFrame(&window));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(GuidedTour::instance().isShowing());
}

TEST_F(GuidedTourTest, ALayerGoneWithItsWindowFreesTheSlotWithoutFinishing)
{
    int done = 0;
    GuidedTour::instance().start(shown, steps({0}), [&] { ++done; });
    GuidedTour::instance().session()->attachLayer(layer);
    // Deleting the layer, as when its window closes, ends the session without calling done, so the
    // tour counts as unfinished.
    delete layer;
    EXPECT_FALSE(GuidedTour::instance().isShowing());
    EXPECT_EQ(done, 0) << "a tour cut short by closing the window is offered again";
}

// The anchors as views attach them: the latest shown view carries the key,
// and a view that goes away lets it go.
TEST(TourAnchor, AViewCarriesItsAnchorWhileShown)
{
    // The QML holds two items that swap visibility with wide; each binds TourTargets.menu only
    // while visible and null otherwise.
    QQmlEngine engine;
    configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zuvo\n"
                      "Item {\n"
                      "  property bool wide: true\n"
                      "  Item { objectName: 'side'; visible: parent.wide; width: 10; height: 10\n"
                      "         TourAnchor.target: visible ? TourTargets.menu : null }\n"
                      "  Item { objectName: 'bar'; visible: !parent.wide; width: 10; height: 10\n"
                      "         TourAnchor.target: visible ? TourTargets.menu : null }\n"
                      "}",
                      QUrl("qrc:/test/Anchors.qml"));
    // root owns side and bar, so deleting it later frees both.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *side = root->findChild<QQuickItem *>("side");
    auto *bar = root->findChild<QQuickItem *>("bar");
    TourTarget *menu = TourTargets::menu();
    EXPECT_EQ(menu->label(), "tour-menu");
    EXPECT_EQ(menu->item(), side);

    // Flipping wide shows bar and hides side; the menu key follows the item shown most recently.
    root->setProperty("wide", false);
    EXPECT_EQ(menu->item(), bar);
    root->setProperty("wide", true);
    EXPECT_EQ(menu->item(), side);

    // bar no longer carries the key, so its release is ignored.
    menu->release(bar); // a late release by a former carrier changes nothing
    EXPECT_EQ(menu->item(), side);
    // Deleting the carrier clears the key without an explicit release.
    delete side;
    EXPECT_EQ(menu->item(), nullptr);
}

// The spotlight starts at its first hole, moves to later ones, and jumps
// when motion is reduced.
TEST(SpotlightPainter, StartsAtItsHoleThenMovesOrJumps)
{
    // The first setHole jumps straight to a; later holes animate from the one currently shown.
    SpotlightPainter spot;
    const QRectF a(10, 10, 100, 40), b(300, 200, 60, 60), c(20, 400, 80, 30);
    spot.setHole(a);
    EXPECT_EQ(spot.shownHole(), a) << "no move on the first build";

    spot.setHole(b);
    EXPECT_EQ(spot.shownHole(), a) << "the move starts where the hole was";
    // Polls until a value strictly between a and b has been seen, which proves the move is
    // animated and not a jump.
    EXPECT_TRUE(waitFor([&] { return spot.shownHole() != a && spot.shownHole() != b; }))
        << "edges pass through the way between";
    EXPECT_TRUE(waitFor([&] { return spot.shownHole() == b; }));

    // With animation off, setHole applies the new hole at once.
    spot.setAnimate(false);
    spot.setHole(c);
    EXPECT_EQ(spot.shownHole(), c);
}
