#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace zuvo {

// The signed-in user, as the identity service knows it. A value: copy it
// freely; the backend never changes one it has handed out.
struct AccountUser {
    QString uid;                        // the identity service's user id
    std::optional<QString> email;       // none when the account has no address
    std::optional<QString> displayName; // the name shown for the user
    std::optional<QString> photoUrl;    // address of the user's picture

    friend bool operator==(const AccountUser &, const AccountUser &) = default;
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::AccountUser)
Q_DECLARE_METATYPE(std::optional<zuvo::AccountUser>)
