/*
 * Stands in for the account backend so tests can drive its callers by hand. Every operation
 * appends a text line to calls, and each one that waits hands out the future of a fresh promise
 * held in a Pending slot, which the test later ends with answerSignIn, answer or refuse. Password
 * sign-in, sign-up and browser sign-in share one slot, so only the latest of them can be finished.
 * The current user and the changed signal always move together through setUser.
 */
#pragma once

#include "features/account/accountbackend.h"

#include <QPromise>

#include <memory>

namespace zuvo::test {

// An account backend whose answers the test gives: each operation records
// its call and hands back a future the test finishes with answer()/refuse().
class FakeAccountBackend final : public AccountBackend {
public:
    template <typename T> struct Pending {
        std::shared_ptr<QPromise<T>> promise;
        QFuture<T> start()
        {
            // Each start replaces the previous promise, so a future handed out earlier can no
            // longer be finished through this slot.
            promise = std::make_shared<QPromise<T>>();
            promise->start();
            return promise->future();
        }
        // False before any start and after the promise finishes, which lets cancelBrowserSignIn
        // skip an attempt that has already ended.
        bool waiting() const { return promise && !promise->future().isFinished(); }
    };

    std::optional<AccountUser> user;
    QStringList calls; // "signIn ana@x.org pw", "signUp ...", "reset ...", "google", "cancel", "signOut", ...
    QList<ContactValues> contactWrites;
    Pending<AccountUser> signInAnswer;
    Pending<void> resetAnswer;
    Pending<void> deleteAnswer;
    Pending<std::optional<QVariantMap>> contactAnswer;

    std::optional<AccountUser> currentUser() const override { return user; }
    QFuture<AccountUser> signIn(const QString &email, const QString &password) override
    {
        calls << QStringLiteral("signIn %1 %2").arg(email, password);
        return signInAnswer.start();
    }
    QFuture<AccountUser> signUp(const QString &email, const QString &password, const QString &name) override
    {
        calls << QStringLiteral("signUp %1 %2 [%3]").arg(email, password, name);
        return signInAnswer.start();
    }
    QFuture<void> resetPassword(const QString &email) override
    {
        calls << QStringLiteral("reset %1").arg(email);
        return resetAnswer.start();
    }
    QFuture<AccountUser> signInWithGoogle() override
    {
        calls << QStringLiteral("google");
        return signInAnswer.start();
    }
    void cancelBrowserSignIn() override
    {
        calls << QStringLiteral("cancel");
        // Only a pending attempt is refused with "cancelled"; a cancel with nothing waiting is
        // just recorded.
        if (signInAnswer.waiting())
            refuse(signInAnswer, AccountException(QStringLiteral("cancelled")));
    }
    QFuture<void> signOut() override
    {
        calls << QStringLiteral("signOut");
        // Emits changed with no user before the ready future is returned, without waiting on any
        // answer from the test.
        setUser(std::nullopt);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> deleteAccount(const AccountUser &who) override
    {
        calls << QStringLiteral("delete %1").arg(who.uid);
        return deleteAnswer.start();
    }
    QFuture<std::optional<QVariantMap>> loadContact(const AccountUser &who) override
    {
        calls << QStringLiteral("loadContact %1").arg(who.uid);
        return contactAnswer.start();
    }
    QFuture<void> saveContact(const AccountUser &, const ContactValues &values) override
    {
        // Writes are recorded here but add no line to calls, and the future is ready at once.
        contactWrites << values;
        return QtFuture::makeReadyFuture();
    }

    // A sign-in that succeeds also becomes the current user, as the real one.
    void answerSignIn(const AccountUser &who)
    {
        // The user is set and announced before the result arrives, so code that continues on the
        // future already sees currentUser filled.
        setUser(who);
        signInAnswer.promise->addResult(who);
        signInAnswer.promise->finish();
    }
    template <typename T> static void answer(Pending<T> &pending)
    {
        // Finishes without adding a result, which suits the void slots.
        pending.promise->finish();
    }
    template <typename T, typename E> static void refuse(Pending<T> &pending, const E &error)
    {
        pending.promise->setException(std::make_exception_ptr(error));
        pending.promise->finish();
    }
    void setUser(const std::optional<AccountUser> &who)
    {
        user = who;
        emit changed(who);
    }
};

} // namespace zuvo::test
