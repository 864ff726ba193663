#pragma once

#include "accountuser.h"

#include "core/clock.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class AccountNotifier;

// The profile dialog ("My account") for the user it was opened for: the
// promotional switch (pending until the contact document answers), sign-out
// and account deletion. The view owns it and calls closed() when it goes;
// answers after that change nothing. Interface thread.
class ProfileDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account state")
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    Q_PROPERTY(QUrl photo READ photo CONSTANT)
    // -1 while pending, else 0 or 1.
    Q_PROPERTY(int promo READ promo NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    ProfileDialogController(AccountNotifier &account, AccountUser user, const Clock &clock = Clock::system(),
                            QObject *parent = nullptr);

    const AccountUser &user() const { return m_user; }
    QString displayName() const { return m_user.displayName.value_or(QString()); }
    QString email() const { return m_user.email.value_or(QString()); }
    QString initials() const;
    QUrl photo() const;
    int promo() const { return m_promo; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }

    // Shows the value at once and writes it with its time; the switch keeps
    // the value whatever the service answers.
    Q_INVOKABLE void setPromo(bool on);
    // After the user confirmed: deletes the account, then closes.
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openSettings();
    // The view went away (any way): later answers are dropped.
    Q_INVOKABLE void closed();
    // closed(), then the controller goes (the view owns it).
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void closeRequested();

private:
    void close();

    QPointer<AccountNotifier> m_account;
    AccountUser m_user;
    const Clock &m_clock;
    int m_promo = -1;
    bool m_busy = false;
    bool m_open = true;
    QString m_error;
};

} // namespace zuvo
