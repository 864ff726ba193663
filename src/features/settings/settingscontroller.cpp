/*
 * Backs the settings screen through shared state. Theme and language are read from and written to
 * AppState's notifiers, whose signals are forwarded as this object's change signals. The tour
 * restart goes through AppState and AppRouter. Clearing the recent-files list and showing its
 * notice go through OpenActions.
 */
#include "settingscontroller.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "core/appstate.h"
#include "core/language.h"
#include "features/shell/openactions.h"

#include <QPointer>

namespace zuvo {

SettingsController::SettingsController(QObject *parent) : QObject(parent)
{
    AppState &state = AppState::instance();
    // The notifiers' signals are forwarded, so the properties update whenever the value changes,
    // from here or anywhere else.
    connect(state.themeMode(), &ThemeModeNotifier::modeChanged, this, &SettingsController::themeModeChanged);
    connect(state.localeOverride(), &LocaleNotifier::changed, this, &SettingsController::languageChanged);
}

int SettingsController::themeMode() const { return AppState::instance().themeMode()->mode(); }

QString SettingsController::language() const
{
    const std::optional<QString> stored = AppState::instance().localeOverride()->languageOverride();
    // No stored override, or an empty one, is shown as "auto".
    if (!stored || stored->isEmpty())
        return QStringLiteral("auto");
    return resolveLanguage(stored, {});
}

void SettingsController::chooseThemeMode(int mode)
{
    // Choosing the current mode, or a value outside System to Dark, is ignored.
    if (mode == themeMode() || mode < ThemeModeNotifier::System || mode > ThemeModeNotifier::Dark)
        return;
    AppState::instance().themeMode()->set(ThemeModeNotifier::Mode(mode));
}

void SettingsController::chooseLanguage(const QString &choice)
{
    static const QStringList choices{QStringLiteral("auto"), QStringLiteral("es"), QStringLiteral("en")};
    // Compared against the shown segment, so re-choosing it stores nothing; unknown codes are
    // ignored.
    if (choice == language() || !choices.contains(choice))
        return;
    // "auto" is stored as an empty string, which language() reads back as "auto".
    AppState::instance().localeOverride()->set(choice == QLatin1String("auto") ? QString() : choice);
}

void SettingsController::restartTour()
{
    AppState &state = AppState::instance();
    // The order is fixed: the stored flag goes off first, then one tour is requested, then the app
    // navigates home.
    state.tourDone()->set(false);
    state.tourRequest()->request();
    AppRouter::instance().go(QStringLiteral("/"));
}

void SettingsController::openDefaultApps() { OpenActions::instance().openDefaultApps(); }

void SettingsController::beginClear()
{
    const L10n &texts = L10n::instance();
    // The notice text is fixed here along with the dialog's texts, so all of them use the language
    // current when the dialog opened.
    m_clearTitle = texts.clearRecentsTitle();
    m_clearText = texts.clearRecentsText();
    m_clearCancel = texts.cancel();
    m_clearConfirm = texts.clearRecentsConfirm();
    m_clearedNotice = texts.recentsCleared();
    emit clearTextsChanged();
    emit confirmClearRequested();
}

void SettingsController::confirmClear()
{
    // If no clearRecents handler is installed, the callback runs at once.
    OpenActions::instance().clearRecents([self = QPointer<SettingsController>(this)] {
        if (self) // the screen may be gone by the time the list is stored
            OpenActions::instance().showNotice(self->m_clearedNotice);
    });
}

} // namespace zuvo
