#pragma once

#include "core/appstate.h"
#include "ui/framecallback.h"
#include "ui/uikit.h"
#include "support/testing.h"

#include <QQuickWindow>

// For view tests: a profile that has finished the first run, the tour and
// the what's-new card, so no start layer covers the pages.
inline void becomeReturningUser(zuvo::AppState &state)
{
    state.onboardingDone()->set();
    state.tourDone()->set(true);
    state.sharedPrefs().setString(QStringLiteral("whatsnew_seen_v1"), zuvo::UiKit::version());
}

// Takes the start splash away at once.
inline void skipSplash(QQuickWindow *window)
{
    if (QObject *overlays = window->findChild<QObject *>(QStringLiteral("appOverlays")))
        overlays->setProperty("splashDone", true);
}

// Returns once the window has drawn a frame begun after this call, so what a
// user would see includes every change made before it (layouts settle
// before a frame is drawn). Two frames: the first may have begun before.
// False only when no frame came (a hang).
inline bool waitForFrame(QQuickWindow *window)
{
    QObject receiver;
    int drawn = 0;
    zuvo::afterNextFrame(window, &receiver, [&] {
        ++drawn;
        zuvo::afterNextFrame(window, &receiver, [&] { ++drawn; });
    });
    return waitFor([&] { return drawn == 2; });
}
