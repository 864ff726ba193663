/*
 * Turns the backend's user into the values the account controls bind to. The constructor copies
 * currentUser() and then follows changed(); setUser() emits changed() only when the user really
 * differs. of() keeps one instance as a direct child of AppState, and create() hands that same
 * instance to QML. Free helpers derive the initials and an https-only photo address. Terms and
 * Privacy go through a replaceable opener, which lets tests catch the address.
 */
#include "accountnotifier.h"

#include "profiledialogcontroller.h"
#include "signinprompt.h"

#include "core/appstate.h"
#include "net/servicesettings.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QRegularExpression>

namespace zuvo {

QString accountInitials(const AccountUser &user)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // "?" is the fallback when both the name and the e-mail are missing or blank.
    QString source = QStringLiteral("?");
    if (user.displayName && !user.displayName->trimmed().isEmpty())
        source = *user.displayName;
    else if (user.email && !user.email->trimmed().isEmpty())
        source = *user.email;
    const QStringList parts = source.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    QString initials = parts.first().left(1);
    if (parts.size() > 1)
        initials += parts.last().left(1);
    return initials.toUpper();
}

QUrl accountPhoto(const AccountUser &user)
{
    if (!user.photoUrl || user.photoUrl->isEmpty())
        return {};
    // StrictMode rejects malformed text; requiring https and a host turns file:, http: or relative
    // addresses into an empty URL.
    const QUrl address(*user.photoUrl, QUrl::StrictMode);
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty() ? address
                                                                                                       : QUrl();
}

AccountNotifier::AccountNotifier(AccountBackend &backend, QObject *parent)
    : QObject(parent), m_backend(&backend), m_user(backend.currentUser()),
      m_openUrl([](const QUrl &address) { QDesktopServices::openUrl(address); })
{
    // The connection ends with either side, so a disposed holder stops listening.
    connect(&backend, &AccountBackend::changed, this, &AccountNotifier::setUser);
}

AccountNotifier &AccountNotifier::of(AppState &state)
{
    // Only direct children are searched, which is where of() parents the instance it makes.
    if (auto *existing = state.findChild<AccountNotifier *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new AccountNotifier(accountBackend(), &state);
}

AccountNotifier *AccountNotifier::create(QQmlEngine *, QJSEngine *)
{
    AccountNotifier *notifier = &of(AppState::instance());
    // The instance is parented to AppState, so QML must not delete it when the engine goes.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

bool AccountNotifier::available() const { return ServiceSettings::current().accountConfigured(); }

QString AccountNotifier::displayName() const { return m_user ? m_user->displayName.value_or(QString()) : QString(); }
QString AccountNotifier::email() const { return m_user ? m_user->email.value_or(QString()) : QString(); }
QString AccountNotifier::initials() const { return m_user ? accountInitials(*m_user) : QString(); }
QUrl AccountNotifier::photo() const { return m_user ? accountPhoto(*m_user) : QUrl(); }

void AccountNotifier::setUser(const std::optional<AccountUser> &user)
{
    // Comparing the optionals skips the signal when the same user is announced again.
    if (user == m_user)
        return;
    m_user = user;
    emit changed();
}

QFuture<void> AccountNotifier::signOut()
{
    // The QPointer is null once the backend object has been destroyed; a ready future keeps
    // callers uniform.
    if (!m_backend)
        return QtFuture::makeReadyFuture();
    return m_backend->signOut();
}

void AccountNotifier::promptSignIn() { zuvo::promptSignIn(); }

void AccountNotifier::openProfile()
{
    // The dialog needs a signed-in user, a live backend and the account settings; otherwise
    // nothing opens.
    if (!m_user || !m_backend || !available())
        return;
    // Parented here so it never leaks; the view disposes of it when it closes.
    emit profileRequested(new ProfileDialogController(*this, *m_user, Clock::system(), this));
}

// The leading slash resolves to the site root of webBase, replacing any path it has.
void AccountNotifier::openTerms() { m_openUrl(ServiceSettings::current().webBase.resolved(QUrl(QStringLiteral("/terms.html")))); }
void AccountNotifier::openPrivacy()
{
    m_openUrl(ServiceSettings::current().webBase.resolved(QUrl(QStringLiteral("/privacy.html"))));
}

} // namespace zuvo
