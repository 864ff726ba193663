#pragma once

#include <QString>

#include <vector>

namespace zuvo::pdf {

// The texts to offer the engine, one open per text, for a password the user
// typed: the text itself, then texts that the engine turns back into exactly
// the password's UTF-8 bytes and exactly its Latin-1 bytes (the latter when
// every character is below U+0100). Writers store either byte form, while
// the engine maps what it is given to PDFDocEncoding for the older security
// handlers (R2-R4) and drops what it cannot map, so "пароль" given as text
// would become an empty password. A byte form the engine cannot be made to
// produce (a NUL, a byte without a PDFDocEncoding character) is left out, as
// are repeats. Any thread.
std::vector<QString> passwordCandidates(const QString &password);

} // namespace zuvo::pdf
