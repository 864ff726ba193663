#pragma once

#include <QByteArray>
#include <QString>

namespace zuvo::pdf {

// The bytes that stand for a password in the Standard security handler up to
// revision 4: Latin-1 when every code point is below U+0100, else UTF-8 (the
// whole password, its Latin-1 characters too).
QByteArray standardPasswordBytes(const QString &password);

} // namespace zuvo::pdf
