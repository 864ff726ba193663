#pragma once

#include <QByteArray>

namespace zuvo::pdf {

class EngineDocument;

// Writes the whole document again, not incremental and without its security
// handler: an unlocked encrypted document comes out in the clear, its
// streams still compressed and its objects packed as compactly as before. The
// document must be open and not locked. Throws EngineError (NeedsPassword
// for a locked document).
QByteArray saveWithoutSecurity(const EngineDocument &document);

} // namespace zuvo::pdf
