/*
 * Keeps the one process-wide AppState in a file-local unique_ptr. install() makes it, instance()
 * and the QML create() hand it out, and uninstall() destroys it. Each accessor makes its notifier
 * on its first call and parents it to the container. Five of the eight notifiers read and write
 * through the preference store that sharedPrefs() returns.
 */
#include "appstate.h"
#include "notices.h"

#include "l10n/applocalizations.h"

#include <QJSEngine>

#include <stdexcept>

namespace zuvo {
namespace {
std::unique_ptr<AppState> g_state;
}

AppState::AppState(std::unique_ptr<PreferenceStore> store) : m_store(std::move(store))
{
    // Changes the next start would not have are never lost without a word.
    if (m_store)
        m_store->setOnUnsaved([folder = m_store->unwritableFolder()] {
            // The folder is read once, when the container is made. An empty one picks the general
            // not-saved notice; otherwise the notice names the folder.
            const AppLocalizations &words = L10n::instance().current();
            Notices::instance().show(folder.isEmpty() ? words.settingsNotSaved()
                                                      : words.settingsFolderNotWritable(folder));
        });
}

AppState &AppState::install(std::unique_ptr<PreferenceStore> store)
{
    // reset() destroys any earlier container, and every notifier it parented, after the new one is
    // built.
    g_state.reset(new AppState(std::move(store)));
    return *g_state;
}

AppState &AppState::instance()
{
    // This is the same message sharedPrefs() throws, so a missing install and a missing store read
    // alike.
    if (!g_state)
        throw std::logic_error("sharedPrefsProvider must be overridden");
    return *g_state;
}

void AppState::uninstall() { g_state.reset(); }

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    AppState *state = &instance();
    // CppOwnership stops the QML engine from deleting the singleton that g_state still owns.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

PreferenceStore &AppState::sharedPrefs()
{
    if (!m_store)
        throw std::logic_error("sharedPrefsProvider must be overridden");
    return *m_store;
}

ThemeModeNotifier *AppState::themeMode()
{
    // The notifier is made lazily and parented to this, so it dies with the container.
    // sharedPrefs() is asked only here, so with no store this throws on first use, not at install.
    if (!m_themeMode)
        m_themeMode = new ThemeModeNotifier(sharedPrefs(), this);
    return m_themeMode;
}

LocaleNotifier *AppState::localeOverride()
{
    if (!m_locale)
        m_locale = new LocaleNotifier(sharedPrefs(), this);
    return m_locale;
}

OnboardingDoneNotifier *AppState::onboardingDone()
{
    if (!m_onboardingDone)
        m_onboardingDone = new OnboardingDoneNotifier(sharedPrefs(), this);
    return m_onboardingDone;
}

TourDoneNotifier *AppState::tourDone()
{
    if (!m_tourDone)
        m_tourDone = new TourDoneNotifier(sharedPrefs(), this);
    return m_tourDone;
}

// It needs no store, so it works even on a container installed without one.
TourRequestNotifier *AppState::tourRequest()
{
    if (!m_tourRequest)
        m_tourRequest = new TourRequestNotifier(this);
    return m_tourRequest;
}

RecentFilesNotifier *AppState::recentFiles()
{
    if (!m_recentFiles)
        m_recentFiles = new RecentFilesNotifier(sharedPrefs(), Clock::system(), this);
    return m_recentFiles;
}

SearchQueryNotifier *AppState::searchQuery()
{
    if (!m_searchQuery)
        m_searchQuery = new SearchQueryNotifier(this);
    return m_searchQuery;
}

OpenDocumentsNotifier *AppState::openDocuments()
{
    if (!m_openDocuments)
        m_openDocuments = new OpenDocumentsNotifier(this);
    return m_openDocuments;
}

} // namespace zuvo
