/*
 * Backs the profile dialog for one signed-in user. It loads the marketing opt-in once, lets the
 * user switch it, delete the account, sign out or go to settings, and asks the view to close
 * through closeRequested. m_open gates the actions and continuations so nothing more happens or
 * notifies after the dialog has closed. m_busy holds the entries off while a deletion is pending.
 * Every continuation is bound to this object through then(this, ...).
 */
#include "profiledialogcontroller.h"

#include "accountbackend.h"
#include "accountnotifier.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "core/uncaughterror.h"

namespace zuvo {

ProfileDialogController::ProfileDialogController(AccountNotifier &account, AccountUser user, const Clock &clock,
                                                 QObject *parent)
    : QObject(parent), m_account(&account), m_user(std::move(user)), m_clock(clock)
{
    AccountBackend *backend = account.backend();
    if (!backend) {
        // Without a backend the switch shows off at once instead of waiting for a load.
        m_promo = 0;
        return;
    }
    backend->loadContact(m_user).then(this, [this](QFuture<std::optional<QVariantMap>> done) {
        bool on = false;
        try {
            // result() rethrows a failure stored in the future; no result counts as no contact.
            const std::optional<QVariantMap> contact = done.resultCount() ? done.result() : std::nullopt;
            const QVariant value = contact ? contact->value(QStringLiteral("marketingOptIn")) : QVariant();
            // Only a stored boolean true turns the switch on; a missing value or one of another
            // type reads as off.
            on = value.typeId() == QMetaType::Bool && value.toBool();
        } catch (...) {
            // Unreadable: shown as off and still switchable.
        }
        // A value already set, for instance by setPromo while loading, is not overwritten with the
        // older stored one.
        if (!m_open || m_promo != -1)
            return;
        m_promo = on ? 1 : 0;
        emit changed();
    });
}

QString ProfileDialogController::initials() const { return accountInitials(m_user); }
QUrl ProfileDialogController::photo() const { return accountPhoto(m_user); }

void ProfileDialogController::setPromo(bool on)
{
    if (!m_open || m_busy || !m_account || !m_account->backend())
        return;
    // The switch moves at once and the save is not awaited. The timestamp key names the direction,
    // so turning it on writes marketingOptInAt with the current UTC time in ISO form.
    m_promo = on ? 1 : 0;
    emit changed();
    const QString now = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    m_account->backend()->saveContact(
        m_user, {{QStringLiteral("email"), m_user.email ? QVariant(*m_user.email) : QVariant()},
                 {QStringLiteral("marketingOptIn"), on},
                 {on ? QStringLiteral("marketingOptInAt") : QStringLiteral("marketingOptOutAt"), now}});
}

void ProfileDialogController::deleteAccount()
{
    if (!m_open || m_busy || !m_account || !m_account->backend())
        return;
    m_busy = true;
    m_error.clear();
    emit changed();
    m_account->backend()->deleteAccount(m_user).then(this, [this](QFuture<void> done) {
        try {
            // waitForFinished rethrows the deletion's failure into the catch blocks below.
            done.waitForFinished();
            close();
            return;
        } catch (const AccountException &error) {
            m_error = error.code() == QLatin1String("recent") ? L10n::instance().current().accountDeleteRecent()
                                                               : L10n::instance().current().accountErrorGeneric();
        } catch (...) {
            // Not an account failure: the dialog must not stay busy with every entry off.
            reportUncaughtError(std::current_exception());
            m_error = L10n::instance().current().accountErrorGeneric();
        }
        // If the dialog closed meanwhile, the error is kept but nothing is announced.
        if (!m_open)
            return;
        m_busy = false;
        emit changed();
    });
}

void ProfileDialogController::signOut()
{
    if (!m_open || m_busy || !m_account)
        return;
    // The dialog closes only once sign-out has completed.
    m_account->signOut().then(this, [this] { close(); });
}

void ProfileDialogController::openSettings()
{
    // Not gated on m_open, since close does nothing when the dialog is already closed.
    if (m_busy)
        return;
    close();
    AppRouter::instance().push(QStringLiteral("/settings"));
}

// The view has closed on its own, so no closeRequested is sent.
void ProfileDialogController::closed() { m_open = false; }

void ProfileDialogController::dispose()
{
    // Marking the dialog closed first makes any continuation that still runs before deletion
    // return early.
    closed();
    deleteLater();
}

void ProfileDialogController::close()
{
    if (!m_open)
        return;
    // Cleared first so closeRequested goes out at most once.
    m_open = false;
    emit closeRequested();
}

} // namespace zuvo
