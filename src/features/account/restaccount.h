#pragma once

#include "accountbackend.h"
#include "secretstore.h"

#include "core/clock.h"
#include "net/servicesettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace zuvo {

class PreferenceStore;
class SignInBridge;

// The account backend over the identity REST service, its secure-token
// endpoint and the document store. Holds the user and both tokens in memory.
// The sign-in survives a restart in two places: the user (never a token) in
// the preference store under "account_session_v1", the refresh token in the
// secret store. Without a working secret store a sign-in lasts this run.
// No token, password or body is ever logged. Interface thread.
class RestAccount final : public AccountBackend {
    Q_OBJECT
public:
    static constexpr const char *kSessionKey = "account_session_v1";
    static constexpr const char *kKeyringService = "Zuvo PDF Desk";
    static constexpr const char *kRefreshKey = "account_refresh_v1";

    struct Options {
        const Clock *clock = &Clock::system();
        // Read at the start of every request.
        std::function<ServiceSettings()> settings = &ServiceSettings::current;
        // Opens the sign-in page in the system browser; false: it could not.
        std::function<bool(const QUrl &)> openBrowser;  // empty: QDesktopServices::openUrl
        // The sign-in page's language ("en" for English, else "es").
        QLocale locale = QLocale::system();
    };

    // Shows a stored sign-in at once (changed() follows from the event loop).
    // `store` must outlive the backend.
    RestAccount(PreferenceStore &store, std::shared_ptr<SecretStore> secrets, Options options,
                QObject *parent = nullptr);
    ~RestAccount() override;

    std::optional<AccountUser> currentUser() const override { return m_user; }
    QFuture<AccountUser> signIn(const QString &email, const QString &password) override;
    QFuture<AccountUser> signUp(const QString &email, const QString &password, const QString &name) override;
    QFuture<void> resetPassword(const QString &email) override;
    QFuture<AccountUser> signInWithGoogle() override;
    void cancelBrowserSignIn() override;
    QFuture<void> signOut() override;
    QFuture<void> deleteAccount(const AccountUser &user) override;
    QFuture<std::optional<QVariantMap>> loadContact(const AccountUser &user) override;
    QFuture<void> saveContact(const AccountUser &user, const ContactValues &values) override;

    // When the ID token in memory stops being used (60 s before the service
    // says it ends); invalid without one.
    QDateTime tokenExpiry() const { return m_idToken ? m_expiry : QDateTime(); }

    // The code for a service error message: the first marker it contains.
    static QString errorCode(const QString &message);
    // A contact value as the document store types it.
    static QJsonObject field(const QVariant &value);
    // The contact document's address, uid and project id as single path
    // segments; `mask` adds one updateMask.fieldPaths pair per name.
    QUrl contactAddress(const QString &uid, const QStringList &mask = {}) const;

private:
    struct Attempt;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    QFuture<QJsonObject> call(const QByteArray &method, const QUrl &address, const QByteArray &body = {},
                              const QByteArray &contentType = {}, const Headers &headers = {});
    QFuture<QJsonObject> callJson(const QUrl &address, const QJsonObject &body);
    QUrl identityAddress(const QString &operation) const;
    QFuture<std::optional<QString>> token();
    QFuture<std::optional<QString>> refresh();
    QFuture<AccountUser> adopt(const QJsonObject &reply, const std::optional<QString> &name,
                               std::shared_ptr<Attempt> attempt = {});
    QFuture<void> persist(const AccountUser &user);
    void restore();
    void announce();
    void finishAttempt(std::shared_ptr<Attempt> attempt, std::exception_ptr error,
                       const std::optional<AccountUser> &user);
    QDateTime expiryIn(const QJsonValue &seconds) const;

    PreferenceStore &m_store;
    std::shared_ptr<SecretStore> m_secrets;
    Options m_options;
    std::optional<AccountUser> m_user;
    std::optional<QString> m_idToken;
    QString m_refresh;           // empty: none in memory
    QDateTime m_expiry;
    bool m_keyringRead = false;  // asked the secret store this run
    quint64 m_session = 0;       // bumped by every sign-in and sign-out
    std::shared_ptr<Attempt> m_attempt; // the running browser sign-in
};

} // namespace zuvo
