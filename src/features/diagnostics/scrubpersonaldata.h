#pragma once

#include <QString>

namespace zuvo {

// `text` without the personal data an error text may carry. Percent-encoding
// is decoded first, so encoded addresses and paths are seen as what they are
// (an encoded line break reads as a space). Then one scan, where what one
// kind takes no later kind reads: the app's own resources (qrc:) stay;
// e-mail addresses (any script, quoted local parts, fullwidth at signs and
// dots, bare hosts, address literals) become "<email>"; the rest of a Cookie
// or Set-Cookie header's line "<secret>"; paths (see PathRule: file: and
// file-share URLs, absolute, "~", "./" and relative paths, drives, shares)
// "<path>", spaces, commas, colons and brackets of names included, or
// "/home/<user>" and the like for a profile folder alone, while the app's
// words after a name and its source positions stay; profile folders
// elsewhere keep only their placeholder; bearer and basic credentials, JSON
// Web Tokens, and the values of token, secret, password, key, code,
// signature, hmac, auth, session and cookie names (key=, "refreshToken":
// "...", {"name": "Set-Cookie", "value": ...} in either order, token: ...,
// any letter case) become "<secret>". Linear in the length of `text`; pure;
// any thread.
QString scrubPersonalData(const QString &text);

} // namespace zuvo
