/*
 * Keeps one account backend per process and writes the contact document after a sign-in.
 * accountBackend() makes a RestAccount on first use, and installAccountBackend() swaps in another
 * one. storeContact() builds the ordered field list and hands it to the backend's saveContact().
 */
#include "accountbackend.h"

#include "keychainsecretstore.h"
#include "restaccount.h"

#include "core/appstate.h"

#include <QDesktopServices>

namespace zuvo {
namespace {

std::unique_ptr<AccountBackend> &processBackend()
{
    // A function-local static that accountBackend() and installAccountBackend() both reach, so a
    // swap is seen by the next lookup.
    static std::unique_ptr<AccountBackend> backend;
    return backend;
}

} // namespace

AccountBackend &accountBackend()
{
    auto &backend = processBackend();
    // Only an empty slot is refilled, so after installAccountBackend(nullptr) the next call makes
    // a fresh backend.
    if (!backend)
        backend = createAccountBackend();
    return *backend;
}

std::unique_ptr<AccountBackend> createAccountBackend()
{
    return std::make_unique<RestAccount>(
        AppState::instance().sharedPrefs(),
        std::make_shared<KeychainSecretStore>(QString::fromLatin1(RestAccount::kKeyringService)),
        RestAccount::Options{});
}

std::unique_ptr<AccountBackend> installAccountBackend(std::unique_ptr<AccountBackend> backend)
{
    // After the swap the parameter holds the previous backend, which passes to the caller.
    std::swap(processBackend(), backend);
    return backend;
}

QFuture<void> storeContact(AccountBackend &backend, const AccountUser &user, bool isNew, bool marketing,
                           const Clock &clock, const QLocale &locale)
{
    // One timestamp shared by lastLoginAt, createdAt and marketingOptInAt, so the fields written
    // together match.
    const QString now = clock.now().toUTC().toString(Qt::ISODateWithMs);
    // A missing e-mail or name becomes an invalid QVariant, which is left out of the write rather
    // than clearing the stored value.
    const auto text = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    ContactValues values{
        {QStringLiteral("email"), text(user.email)},
        {QStringLiteral("name"), text(user.displayName)},
        {QStringLiteral("lang"), QLocale::languageToCode(locale.language())},
        {QStringLiteral("source"), QStringLiteral("web")},
        {QStringLiteral("lastLoginAt"), now},
    };
    if (isNew)
        values.append({QStringLiteral("createdAt"), now});
    // Without marketing, neither opt-in field is written, so an earlier opt-in stays as stored.
    if (marketing) {
        values.append({QStringLiteral("marketingOptIn"), true});
        values.append({QStringLiteral("marketingOptInAt"), now});
    }
    return backend.saveContact(user, values);
}

} // namespace zuvo
