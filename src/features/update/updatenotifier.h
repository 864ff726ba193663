#pragma once

#include "core/clock.h"
#include "updateservice.h"
#include "updatestate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QTimer;

namespace zuvo {

class AppState;
class PreferenceStore;

// Decides when to look for a new version and carries an update through its
// phases: the silent check after start, the manual check of the settings
// screen, the download with its progress and the hand-over to the desktop's
// installer. The holder of the update state; QML singleton Updates (the
// update window and the settings row watch it). Interface thread.
class UpdateNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Updates)
    QML_SINGLETON
    // "idle", "checking", "upToDate", "available", "downloading",
    // "installing", "failed".
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // "" or "network", "badManifest", "badFile", "install".
    Q_PROPERTY(QString failure READ failureName NOTIFY changed)
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(bool showWindow READ showWindow NOTIFY changed)
    // Downloading or handing over: the window's buttons rest.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "Zuvo PDF Desk <new> is ready (you have <this>)." with an offer, else "".
    Q_PROPERTY(QString readyText READ readyText NOTIFY changed)
    // The window's status line ("" when none).
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // The settings row: its status text, its button's label, whether the
    // button is enabled and whether it reopens the window (else it checks).
    Q_PROPERTY(QString rowStatus READ rowStatus NOTIFY changed)
    Q_PROPERTY(QString rowButton READ rowButton NOTIFY changed)
    Q_PROPERTY(bool rowButtonEnabled READ rowButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool rowOffersUpdate READ rowOffersUpdate NOTIFY changed)
public:
    // Milliseconds since the epoch of the last manifest fetch without error.
    static constexpr const char *kLastCheckKey = "update_last_check_v1";
    // The version put off with Later, "@", milliseconds since the epoch.
    static constexpr const char *kSnoozeKey = "update_snooze_v1";
    // A mandatory offer, kept so it shows at the next start (offline too)
    // until the new version runs.
    static constexpr const char *kMandatoryKey = "update_mandatory_v1";
    static constexpr qint64 kLaunchCheckAgeMs = 21'600'000; // 6 hours
    static constexpr qint64 kSnoozeMs = 86'400'000;         // 24 hours

    struct Options {
        const Clock *clock = &Clock::system();
        // "en" or "es"; default: the language override, else the system's.
        std::function<QString()> language;
        UpdateService::Options service;
    };

    // No default constructor: QML would make a second notifier with it
    // instead of calling create().
    UpdateNotifier(PreferenceStore &store, Options options, QObject *parent = nullptr);
    ~UpdateNotifier() override;

    // The holder of the running state container, made on first use.
    static UpdateNotifier &of(AppState &state);
    static UpdateNotifier *create(QQmlEngine *, QJSEngine *);

    const UpdateState &state() const { return m_state; }
    // Replaces the state (screenshots seed one; nothing is stored).
    void setState(UpdateState state);

    // Once per run: when the last check is 6 hours old, in the future or
    // missing, a silent check after the launch delay. A kept mandatory offer
    // shows at once and is checked again.
    void checkOnLaunch();
    // checkOnLaunch once the overlay host has drawn its first frame.
    Q_INVOKABLE void checkOnLaunchAfterFirstFrame(QQuickItem *host);
    Q_INVOKABLE void checkNow() { check(false); }
    // Shows the window again.
    Q_INVOKABLE void reopen();
    // Puts the offered version off for a day (not a mandatory one).
    Q_INVOKABLE void later();
    // Downloads, verifies and hands the package to the desktop's installer.
    Q_INVOKABLE void install();

    bool isSnoozed(const QString &version) const;
    QString lang() const;

    QString phaseName() const;
    bool hasInfo() const { return m_state.info.has_value(); }
    QString version() const { return m_state.info ? m_state.info->version : QString(); }
    QStringList notes() const { return m_state.info ? m_state.info->notes : QStringList(); }
    bool mandatory() const { return m_state.info && m_state.info->mandatory; }
    double progress() const { return m_state.progress; }
    QString failureName() const { return m_state.failure ? toString(*m_state.failure) : QString(); }
    bool hidden() const { return m_state.hidden; }
    bool showWindow() const { return m_state.showWindow(); }
    bool busy() const;
    QString readyText() const;
    QString statusText() const;
    QString rowStatus() const;
    QString rowButton() const;
    bool rowButtonEnabled() const { return m_state.phase != UpdatePhase::checking; }
    bool rowOffersUpdate() const { return m_state.phase == UpdatePhase::available && m_state.info; }

signals:
    void changed();

private:
    void check(bool silent);
    void handOver(const QString &file);
    void keepMandatory(const std::optional<UpdateInfo> &info);
    UpdateService &service();
    qint64 nowMs() const;

    PreferenceStore &m_store;
    Options m_options;
    UpdateState m_state;
    std::unique_ptr<UpdateService> m_service;
    // A mandatory offer kept from an earlier run: a failed silent check
    // leaves it standing.
    std::optional<UpdateInfo> m_kept;
    QTimer *m_launchTimer = nullptr;
    bool m_launchCheckDone = false;
};

} // namespace zuvo
