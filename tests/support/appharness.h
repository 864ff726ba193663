#pragma once

#include "core/appstate.h"
#include "core/uikit.h"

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
