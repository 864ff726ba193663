#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The settings screen: theme and language choices, the tour restart, the
// default-app and what's-new buttons, and clearing the recent-files list
// after a confirmation. Interface thread.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A ThemeModeNotifier::Mode value.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
    // "auto", "en" or "es".
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    // The confirmation's texts, fixed when it was asked for.
    Q_PROPERTY(QString clearTitle MEMBER m_clearTitle NOTIFY clearTextsChanged)
    Q_PROPERTY(QString clearText MEMBER m_clearText NOTIFY clearTextsChanged)
    Q_PROPERTY(QString clearCancel MEMBER m_clearCancel NOTIFY clearTextsChanged)
    Q_PROPERTY(QString clearConfirm MEMBER m_clearConfirm NOTIFY clearTextsChanged)
public:
    explicit SettingsController(QObject *parent = nullptr);

    int themeMode() const;
    // The segment to show selected. A stored language the app has no texts
    // for shows the segment of the language actually in use.
    QString language() const;

    // Choosing the selected segment changes and stores nothing.
    Q_INVOKABLE void chooseThemeMode(int mode);
    Q_INVOKABLE void chooseLanguage(const QString &choice);
    // Tour flag off (stored), one more tour request, then home.
    Q_INVOKABLE void restartTour();
    Q_INVOKABLE void openDefaultApps();
    // Asks for the what's-new card; shown once that card exists.
    Q_INVOKABLE void showWhatsNew() { emit whatsNewRequested(); }
    // Fixes the confirmation's and the notice's texts in the language of now
    // and asks the view to show the confirmation.
    Q_INVOKABLE void beginClear();
    // The confirmation answered "Clear": empties the list, then the notice.
    Q_INVOKABLE void confirmClear();

signals:
    void themeModeChanged();
    void languageChanged();
    void clearTextsChanged();
    void confirmClearRequested();
    void whatsNewRequested();

private:
    QString m_clearTitle, m_clearText, m_clearCancel, m_clearConfirm, m_clearedNotice;
};

} // namespace zuvo
