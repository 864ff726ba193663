#pragma once

#include "core/opendocumentsnotifier.h"
#include "preferencestore.h"
#include "recentfiles.h"
#include "settingsstate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The application-wide state container: holds the preference store (preset
// once at start-up) and creates each state holder on first use. Views reach
// it as the QML singleton AppState. Interface thread.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zuvo::ThemeModeNotifier *themeMode READ themeMode CONSTANT)
    Q_PROPERTY(zuvo::LocaleNotifier *localeOverride READ localeOverride CONSTANT)
    Q_PROPERTY(zuvo::OnboardingDoneNotifier *onboardingDone READ onboardingDone CONSTANT)
    Q_PROPERTY(zuvo::TourDoneNotifier *tourDone READ tourDone CONSTANT)
    Q_PROPERTY(zuvo::TourRequestNotifier *tourRequest READ tourRequest CONSTANT)
    Q_PROPERTY(zuvo::RecentFilesNotifier *recentFiles READ recentFiles CONSTANT)
    Q_PROPERTY(zuvo::SearchQueryNotifier *searchQuery READ searchQuery CONSTANT)
    Q_PROPERTY(zuvo::OpenDocumentsNotifier *openDocuments READ openDocuments CONSTANT)
public:
    // Makes the container with its one preset, the opened store. Replaces any
    // earlier container (tests start fresh ones).
    static AppState &install(std::unique_ptr<PreferenceStore> store);
    // The container; a logic_error when install() was never called.
    static AppState &instance();
    static void uninstall();

    static AppState *create(QQmlEngine *, QJSEngine *); // for QML

    // The store; logic_error "sharedPrefsProvider must be overridden" when
    // there is none.
    PreferenceStore &sharedPrefs();

    ThemeModeNotifier *themeMode();
    LocaleNotifier *localeOverride();
    OnboardingDoneNotifier *onboardingDone();
    TourDoneNotifier *tourDone();
    TourRequestNotifier *tourRequest();
    RecentFilesNotifier *recentFiles();
    SearchQueryNotifier *searchQuery();
    OpenDocumentsNotifier *openDocuments();

private:
    explicit AppState(std::unique_ptr<PreferenceStore> store);

    std::unique_ptr<PreferenceStore> m_store;
    ThemeModeNotifier *m_themeMode = nullptr;
    LocaleNotifier *m_locale = nullptr;
    OnboardingDoneNotifier *m_onboardingDone = nullptr;
    TourDoneNotifier *m_tourDone = nullptr;
    TourRequestNotifier *m_tourRequest = nullptr;
    RecentFilesNotifier *m_recentFiles = nullptr;
    SearchQueryNotifier *m_searchQuery = nullptr;
    OpenDocumentsNotifier *m_openDocuments = nullptr;
};

} // namespace zuvo
