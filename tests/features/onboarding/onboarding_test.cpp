/*
 * Checks the intro splash's timeline functions at fixed points of t, and OnboardingController's
 * paging rules. next and previous only emit goRequested with a target page, the index moves only
 * through settle, and done is emitted once however often the last page is finished. The language
 * is set to English first so page titles compare literally.
 */
#include "features/onboarding/onboardingcontroller.h"
#include "features/onboarding/splashtimeline.h"

#include "l10n/applocalizations.h"
#include "support/qtprinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zuvo;

TEST(IntroSplash, TimelineValues)
{
    // Each row gives the expected values at time t; a value of -1 means that value is not checked
    // at that t.
    const struct {
        qreal t;
        qreal logoOpacity, logoScale, wordmark, layerOpacity;
        bool blocks;
    } cases[] = {
        {0.0, 0.0, 0.6, 0.0, 1.0, true},   // start frame: background only
        {0.15, 0.5, -1, 0.0, 1.0, true},
        {0.3, 1.0, -1, 0.0, 1.0, true},
        {0.45, 1.0, 1.0, -1, 1.0, true},
        {0.7, 1.0, 1.0, 1.0, 1.0, true},
        {0.82, 1.0, 1.0, 1.0, 1.0, true},
        {1.0, 1.0, 1.0, 1.0, 0.0, false},
    };
    // All values must match to within 1e-9, and each failure prints its t.
    for (const auto &c : cases) {
        EXPECT_NEAR(SplashTimeline::logoOpacity(c.t), c.logoOpacity, 1e-9) << c.t;
        if (c.logoScale >= 0) {
            EXPECT_NEAR(SplashTimeline::logoScale(c.t), c.logoScale, 1e-9) << c.t;
        }
        if (c.wordmark >= 0) {
            EXPECT_NEAR(SplashTimeline::wordmark(c.t), c.wordmark, 1e-9) << c.t;
        }
        EXPECT_NEAR(SplashTimeline::layerOpacity(c.t), c.layerOpacity, 1e-9) << c.t;
        EXPECT_EQ(SplashTimeline::blocksInput(c.t), c.blocks) << c.t;
    }
    // The logo overshoots on its way to full size; the wordmark rises in between.
    qreal peak = 0;
    // Sampling every 0.01 up to 0.45, where the table has the scale at 1, catches the peak. A
    // maximum above 1 shows the logo overshoots.
    for (qreal t = 0; t <= 0.45; t += 0.01)
        peak = std::max(peak, SplashTimeline::logoScale(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_GT(SplashTimeline::wordmark(0.5), 0.0);
    EXPECT_LT(SplashTimeline::wordmark(0.5), 1.0);
    // Input passes through only in the last moments of the fade.
    EXPECT_TRUE(SplashTimeline::blocksInput(0.95));
    // Input is still blocked at 0.95 and released by 0.999, so the switch lies late in the final
    // fade.
    EXPECT_FALSE(SplashTimeline::blocksInput(0.999));
    EXPECT_EQ(SplashTimeline::duration(), 1500);
    EXPECT_EQ(SplashTimeline::reducedMotionDone(), 250);
}

TEST(Onboarding, NextPreviousAndFinishingOnce)
{
    // The title check below compares English text, so the language is fixed first.
    L10n::instance().setLanguage("en");
    OnboardingController pages;
    QSignalSpy go(&pages, &OnboardingController::goRequested);
    QSignalSpy done(&pages, &OnboardingController::done);
    ASSERT_EQ(pages.pages().size(), 3);
    EXPECT_EQ(pages.pages()[0].toMap().value("title").toString(), "Welcome to Zuvo PDF Desk");

    // On the first page, previous emits nothing.
    pages.previous();
    EXPECT_EQ(go.count(), 0) << "nothing before the first page";
    pages.next();
    ASSERT_EQ(go.count(), 1);
    // The signal carries the requested page index, here 1, while index() stays at 0.
    EXPECT_EQ(go.last().at(0).toInt(), 1);
    EXPECT_EQ(pages.index(), 0) << "the index moves only when the strip settles";

    // settle sets the index directly, as a finished swipe does, with no goRequested.
    pages.settle(2); // a swipe
    EXPECT_TRUE(pages.onLastPage());
    pages.previous();
    // From page 2, previous requests page 1.
    EXPECT_EQ(go.last().at(0).toInt(), 1);
    // next on the last page, then finish, then next again: done is counted once in total.
    pages.next(); // the last page finishes
    pages.finish();
    pages.next();
    EXPECT_EQ(done.count(), 1);
}
