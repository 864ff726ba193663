#pragma once

#include "accountbackend.h"

#include "core/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class PreferenceStore;

// The sign-in dialog's state: the choice view or the e-mail form, creating
// an account or signing in, the typed texts (kept across both switches), the
// promotional tick, busy, and one error or info line. One per opening; the
// view closes the dialog on closeRequested. Results that arrive after it
// closed change nothing. Interface thread.
class AccountDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sign-in prompt")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool emailForm READ emailForm NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    Q_PROPERTY(bool marketing READ marketing WRITE setMarketing NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "Not now": not while a sign-in runs, except the browser's, which it cancels.
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText NOTIFY changed)
public:
    static constexpr const char *kMarketingKey = "account_marketing_v1";

    AccountDialogController(AccountBackend &backend, PreferenceStore &prefs, const Clock &clock = Clock::system(),
                            QObject *parent = nullptr);

    // The trimmed text is one address: something@something.something, no blanks.
    static bool emailOk(const QString &text);
    // The line shown for a failure code, in the current language ("cancelled": none).
    static QString message(const QString &code);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool emailForm() const { return m_emailForm; }
    bool creating() const { return m_creating; }
    bool marketing() const { return m_marketing; }
    void setMarketing(bool marketing);
    bool busy() const { return m_busy; }
    bool canClose() const { return !m_busy || m_browserRunning; }
    QString errorText() const { return m_error; }
    QString infoText() const { return m_info; }
    bool isOpen() const { return m_open; }

    Q_INVOKABLE void showEmailForm();
    Q_INVOKABLE void showChoice();
    // Flips creating and signing in; clears the error and info lines.
    Q_INVOKABLE void toggleCreating();
    // The main button and Enter in the password field.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void continueWithGoogle();
    // "I forgot my password": never blocked by busy.
    Q_INVOKABLE void forgot();
    // The close button: closes with false (cancelling a waiting browser sign-in).
    Q_INVOKABLE void notNow();

signals:
    void changed();
    void closeRequested(bool signedIn);

private:
    void run(QFuture<AccountUser> action, bool isNew);
    void finish(const AccountUser &user, bool isNew);
    void fail(const QString &code);
    void close(bool signedIn);

    AccountBackend &m_backend;
    PreferenceStore &m_prefs;
    const Clock &m_clock;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_error;
    QString m_info;
    bool m_emailForm = false;
    bool m_creating = true;
    bool m_marketing = false;
    bool m_busy = false;
    bool m_browserRunning = false;
    bool m_open = true;
};

} // namespace zuvo
