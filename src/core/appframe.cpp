/*
 * Keeps the app's theme, interface language and reduced-motion setting in step with the user's
 * saved choices, the desktop's preferences and the device. The constructor applies all three once,
 * then reapplies each one whenever the notifier or desktop setting it reads signals a change.
 */
#include "appframe.h"

#include "applocalizations.h"
#include "appstate.h"
#include "apptheme.h"
#include "desktopsettings.h"
#include "deviceprofile.h"
#include "language.h"
#include "uimetrics.h"

namespace zuvo {

AppFrame::AppFrame(AppState &state, DesktopSettings &desktop, const DeviceProfile &device,
                   std::function<QStringList()> systemLanguages, QObject *parent)
    : QObject(parent), m_state(state), m_desktop(desktop), m_device(device),
      m_systemLanguages(std::move(systemLanguages))
{
    connect(state.themeMode(), &ThemeModeNotifier::modeChanged, this, [this] { applyTheme(true); });
    connect(state.localeOverride(), &LocaleNotifier::changed, this, &AppFrame::applyLanguage);
    // A desktop change can alter both the animation preference and the dark preference; motion is
    // applied first so the theme's choice to animate sees the new setting.
    connect(&desktop, &DesktopSettings::changed, this, [this] {
        applyMotion();
        applyTheme(true);
    });
    // Motion comes before the theme for the same reason; the first theme is set without a
    // transition, so the window opens already in the right colours.
    applyMotion();
    applyTheme(false);
    applyLanguage();
}

void AppFrame::applyTheme(bool animate)
{
    const ThemeModeNotifier::Mode mode = m_state.themeMode()->mode();
    // Only System mode asks the desktop: System with prefersDark() true gives dark, while Light
    // never does, whatever the desktop prefers.
    const bool dark = mode == ThemeModeNotifier::Dark
                      || (mode == ThemeModeNotifier::System && m_desktop.prefersDark());
    AppTheme::instance().setDark(dark, animate && !UiMetrics::instance().reduceMotion());
}

void AppFrame::applyLanguage()
{
    L10n::instance().setLanguage(
        resolveLanguage(m_state.localeOverride()->languageOverride(), m_systemLanguages()));
}

void AppFrame::applyMotion()
{
    UiMetrics::instance().setReduceMotion(!m_desktop.animationsEnabled() || m_device.isLowEnd());
}

} // namespace zuvo
