#pragma once

#include "accountexception.h"
#include "accountuser.h"

#include "core/clock.h"

#include <QFuture>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace zuvo {

// Values for the user's contact document, in the order they are written:
// each a QString, a bool or an integer (qint64/int); an invalid (default)
// QVariant stands for none and is left out of the write.
using ContactValues = QList<QPair<QString, QVariant>>;

// The optional account: sign-in, sign-up, password reset, browser sign-in,
// sign-out, deletion and the user's contact document. One instance serves the
// process (accountBackend()); tests build their own or install a fake.
//
// Every operation runs on the interface thread and returns a QFuture that
// finishes there. A failing future holds an AccountException (show its
// code's message) or another exception (show the generic message). Watch the
// user with currentUser() once, then changed(). Interface thread only.
class AccountBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The user now, none when signed out. A stored sign-in shows here right
    // after the backend is made, before any request.
    virtual std::optional<AccountUser> currentUser() const = 0;

    // The signed-in user. Codes: "wrong", "email", "network", "generic".
    virtual QFuture<AccountUser> signIn(const QString &email, const QString &password) = 0;
    // The new, signed-in user; an empty name means none. Codes: "exists",
    // "weak", "email", "network", "generic".
    virtual QFuture<AccountUser> signUp(const QString &email, const QString &password, const QString &name) = 0;
    // The service sends its password-reset e-mail.
    virtual QFuture<void> resetPassword(const QString &email) = 0;
    // Sign-in with Google in the system browser: the user, or "cancelled"
    // (the user closed the pop-up, or cancelBrowserSignIn()), "generic"
    // (no browser, time-out, sign-in failed), "network".
    virtual QFuture<AccountUser> signInWithGoogle() = 0;
    // Ends a running signInWithGoogle() as "cancelled" at once (the sign-in
    // dialog's "Not now" while the browser is open). Nothing when none runs.
    virtual void cancelBrowserSignIn() = 0;
    // Signed out at once (changed() follows); the future finishes when the
    // stored sign-in is gone. Never fails.
    virtual QFuture<void> signOut() = 0;
    // Deletes the account and its contact document, then signs out.
    // "recent" when no fresh token can be had (nothing is deleted then).
    virtual QFuture<void> deleteAccount(const AccountUser &user) = 0;
    // The contact document's values by field name (booleans as bool, texts
    // and integers as QString), none when it cannot be read. Never fails.
    virtual QFuture<std::optional<QVariantMap>> loadContact(const AccountUser &user) = 0;
    // Writes the given fields only (others stay as they are). Never fails.
    virtual QFuture<void> saveContact(const AccountUser &user, const ContactValues &values) = 0;

signals:
    // The user after a restore and after every sign-in, none after every
    // sign-out. Delivered from the event loop, after the operation that
    // caused it has gone on; no replay for late listeners.
    void changed(const std::optional<zuvo::AccountUser> &user);
};

// The process's backend, made by createAccountBackend() on first use (needs
// AppState installed: it takes its preference store). Interface thread.
AccountBackend &accountBackend();
// A RestAccount on the app's preference store, the desktop keyring, the
// system clock and the system browser.
std::unique_ptr<AccountBackend> createAccountBackend();
// Replaces the process's backend (tests; nullptr: the next accountBackend()
// makes a new one). Returns the previous one.
std::unique_ptr<AccountBackend> installAccountBackend(std::unique_ptr<AccountBackend> backend);

// Writes the contact document after a sign-in through the dialog: "email",
// "name", "lang" (the system locale's language code), "source" "web",
// "lastLoginAt" now; "createdAt" when isNew; "marketingOptIn" true and
// "marketingOptInAt" when marketing. Times in UTC, ISO-8601 with
// milliseconds and "Z". Never fails.
QFuture<void> storeContact(AccountBackend &backend, const AccountUser &user, bool isNew, bool marketing,
                           const Clock &clock = Clock::system(), const QLocale &locale = QLocale::system());

} // namespace zuvo
