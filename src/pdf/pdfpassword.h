#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace zuvo::pdf {

// The bytes that stand for a password in the Standard security handler up to
// revision 4: Latin-1 when every code point is below U+0100, else UTF-8 (the
// whole password, its Latin-1 characters too).
QByteArray standardPasswordBytes(const QString &password);

// Every byte form another writer may have stored a typed password in: the
// standard bytes above, then its UTF-8 and its Latin-1 bytes (when every
// character fits), without repeats. Tried one by one to unlock a file.
std::vector<QByteArray> passwordByteForms(const QString &password);

} // namespace zuvo::pdf
