#pragma once

#include <QString>

#include <exception>
#include <string>

namespace zuvo {

// An account failure the user can be told about, by one short code:
//   "wrong"     wrong e-mail or password
//   "exists"    the e-mail already has an account
//   "weak"      the password is too short
//   "email"     the e-mail address is not valid
//   "recent"    the action needs a fresh sign-in (or no token could be had)
//   "network"   no connection, TLS failure or time-out
//   "cancelled" the user closed the browser sign-in (show nothing)
//   "generic"   anything else the service refused
// Other exceptions from the backend (a reply that is not JSON, say) are
// failures without a code: show them as "generic". The text never holds a
// token, a password or a reply body.
class AccountException : public std::exception {
public:
    explicit AccountException(QString code) : m_code(std::move(code)), m_what("account: " + m_code.toStdString()) {}

    const QString &code() const { return m_code; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    std::string m_what;
};

} // namespace zuvo
