/*
 * Drives the sign-in dialog. Setters store typed text and emit changed() only on a real change.
 * submit(), continueWithGoogle() and forgot() check the address, then start backend futures whose
 * continuations run with this object as context. run() marks busy and routes the outcome to
 * finish(), which writes the contact document and closes with true, or to fail(), which turns the
 * code into a line. m_open guards late results: after close(), fail() and forgot()'s continuation
 * leave the state as it is, and close() acts only once.
 */
#include "accountdialogcontroller.h"

#include "l10n/applocalizations.h"
#include "core/preferencestore.h"
#include "core/uncaughterror.h"

#include <QRegularExpression>

namespace zuvo {

AccountDialogController::AccountDialogController(AccountBackend &backend, PreferenceStore &prefs, const Clock &clock,
                                                 QObject *parent)
    : QObject(parent), m_backend(backend), m_prefs(prefs), m_clock(clock)
{
}

bool AccountDialogController::emailOk(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return address.match(text.trimmed()).hasMatch();
}

QString AccountDialogController::message(const QString &code)
{
    const AppLocalizations &texts = L10n::instance().current();
    // An empty line, so a cancelled browser sign-in clears the error instead of showing one.
    if (code == QLatin1String("cancelled"))
        return {};
    if (code == QLatin1String("wrong"))
        return texts.accountErrorWrong();
    if (code == QLatin1String("exists"))
        return texts.accountErrorExists();
    if (code == QLatin1String("weak"))
        return texts.accountErrorWeak();
    if (code == QLatin1String("email"))
        return texts.accountInvalidEmail();
    if (code == QLatin1String("network"))
        return texts.accountErrorNetwork();
    // Every other code, "recent" and unknown ones included, gets the generic line.
    return texts.accountErrorGeneric();
}

void AccountDialogController::setName(const QString &name)
{
    if (name != m_name) {
        m_name = name;
        emit changed();
    }
}

void AccountDialogController::setEmail(const QString &email)
{
    if (email != m_email) {
        m_email = email;
        emit changed();
    }
}

void AccountDialogController::setPassword(const QString &password)
{
    if (password != m_password) {
        m_password = password;
        emit changed();
    }
}

void AccountDialogController::setMarketing(bool marketing)
{
    if (marketing != m_marketing) {
        m_marketing = marketing;
        emit changed();
    }
}

void AccountDialogController::showEmailForm()
{
    // Switching views is refused while a request runs; an early return also avoids a needless
    // changed().
    if (m_busy || m_emailForm)
        return;
    m_emailForm = true;
    emit changed();
}

void AccountDialogController::showChoice()
{
    if (m_busy || !m_emailForm)
        return;
    m_emailForm = false;
    emit changed();
}

void AccountDialogController::toggleCreating()
{
    if (m_busy)
        return;
    // The typed name, e-mail and password stay as they are; only the mode and the two lines
    // change.
    m_creating = !m_creating;
    m_error.clear();
    m_info.clear();
    emit changed();
}

void AccountDialogController::submit()
{
    if (m_busy || !m_open)
        return;
    // A bad address is reported without reaching the backend, and busy is not set.
    if (!emailOk(m_email)) {
        m_error = L10n::instance().current().accountInvalidEmail();
        emit changed();
        return;
    }
    // Only the sent copy is trimmed; m_email keeps what the user typed.
    const QString email = m_email.trimmed();
    if (m_creating)
        run(m_backend.signUp(email, m_password, m_name.trimmed()), true);
    else
        run(m_backend.signIn(email, m_password), false);
}

void AccountDialogController::continueWithGoogle()
{
    if (m_busy || !m_open)
        return;
    // Set before run() so canClose stays true while the browser is open, letting notNow() cancel
    // it.
    m_browserRunning = true;
    run(m_backend.signInWithGoogle(), false);
}

void AccountDialogController::run(QFuture<AccountUser> action, bool isNew)
{
    m_busy = true;
    m_error.clear();
    m_info.clear();
    emit changed();
    action.then(this, [this, isNew](QFuture<AccountUser> done) {
        try {
            // Rethrows the stored exception. A finished future without a result, as a cancelled
            // one, goes to "generic" below.
            done.waitForFinished(); // rethrows the failure
            if (done.resultCount() == 0) {
                fail(QStringLiteral("generic"));
                return;
            }
            finish(done.result(), isNew);
        } catch (const AccountException &error) {
            fail(error.code());
        } catch (...) {
            fail(QStringLiteral("generic"));
        }
    });
}

void AccountDialogController::fail(const QString &code)
{
    // Cleared even when the dialog has closed, but the error line and busy are left alone then.
    m_browserRunning = false;
    if (!m_open)
        return;
    m_busy = false;
    m_error = message(code);
    emit changed();
}

void AccountDialogController::finish(const AccountUser &user, bool isNew)
{
    m_browserRunning = false;
    const bool marketing = m_marketing;
    // The tick is captured now so later clicks do not change what is stored. The preference is
    // written and the dialog closed only when the contact write finishes.
    storeContact(m_backend, user, isNew, marketing, m_clock).then(this, [this, marketing] {
        m_prefs.setBool(QLatin1String(kMarketingKey), marketing);
        close(true);
    });
    // busy stays true with m_browserRunning false, so canClose turns false while the contact is
    // written.
    emit changed(); // "Not now" follows canClose; busy stays until the dialog closes
}

void AccountDialogController::forgot()
{
    if (!m_open)
        return;
    if (!emailOk(m_email)) {
        m_error = L10n::instance().current().accountInvalidEmail();
        emit changed();
        return;
    }
    // busy is not set here, so a reset request can run beside a sign-in. On success the error is
    // cleared and the info line shown.
    m_backend.resetPassword(m_email.trimmed()).then(this, [this](QFuture<void> done) {
        try {
            done.waitForFinished();
            if (!m_open)
                return;
            m_error.clear();
            m_info = L10n::instance().current().accountResetSent();
        } catch (const AccountException &error) {
            if (!m_open)
                return;
            m_error = message(error.code());
        } catch (...) {
            // Not an account failure: a line the user can act on, and a report.
            reportUncaughtError(std::current_exception());
            // The report is made before the open check, so a failure is reported even after the
            // dialog closed.
            if (!m_open)
                return;
            m_error = message(QStringLiteral("generic"));
        }
        emit changed();
    });
}

void AccountDialogController::notNow()
{
    if (!canClose())
        return;
    // Only the browser sign-in can be cancelled; any other running request keeps canClose false.
    if (m_browserRunning)
        m_backend.cancelBrowserSignIn();
    close(false);
}

void AccountDialogController::close(bool signedIn)
{
    // Makes close() act only once, so the view gets one closeRequested.
    if (!m_open)
        return;
    m_open = false;
    emit closeRequested(signedIn);
}

} // namespace zuvo
