#pragma once

#include "accountbackend.h"
#include "accountuser.h"
#include "profiledialogcontroller.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppState;

// What an avatar shows: the first letters of the first and the last word of
// the display name, else of the e-mail, else "?", in upper case.
QString accountInitials(const AccountUser &user);
// The user's picture when its address is https; anything else shows the
// initials, so no outside address makes the app read a local file.
QUrl accountPhoto(const AccountUser &user);

// The signed-in user as the account controls see it: the backend's user at
// start, then every change it announces. Also opens the two account dialogs
// and the product's Terms and Privacy pages. In a build without the account
// settings it is not `available`: the controls hide and no dialog opens.
// Interface thread.
class AccountNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Account)
    QML_SINGLETON
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QUrl photo READ photo NOTIFY changed)
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit AccountNotifier(AccountBackend &backend, QObject *parent = nullptr);

    // The holder of the running state container, made on first use; it
    // makes the process's backend, which restores a stored sign-in.
    static AccountNotifier &of(AppState &state);
    static AccountNotifier *create(QQmlEngine *, QJSEngine *);

    const std::optional<AccountUser> &user() const { return m_user; }
    AccountBackend *backend() const { return m_backend; }
    bool signedIn() const { return m_user.has_value(); }
    // The build can sign in (ServiceSettings::accountConfigured).
    bool available() const;
    QString displayName() const;
    QString email() const;
    QString initials() const;
    QUrl photo() const;

    // Signed out at once through the backend; changed() follows.
    QFuture<void> signOut();

    // The sign-in dialog (see promptSignIn()).
    Q_INVOKABLE void promptSignIn();
    // The profile dialog for the user now; nothing when signed out or not available.
    Q_INVOKABLE void openProfile();
    // The product web site's "/terms.html" and "/privacy.html" in the browser.
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

signals:
    void changed();
    // The view opens the profile dialog over this controller, which it owns
    // from then on.
    void profileRequested(zuvo::ProfileDialogController *controller);

private:
    void setUser(const std::optional<AccountUser> &user);

    QPointer<AccountBackend> m_backend;
    std::optional<AccountUser> m_user;
    UrlOpener m_openUrl;
};

} // namespace zuvo
