#pragma once

#include <QString>

namespace zuvo {

// `text` without the personal data an error text may carry. Percent-encoding
// is decoded first, so encoded addresses and paths are seen as what they are
// (an encoded line break reads as a space). Then, in this order: e-mail
// addresses (any script, quoted local parts, fullwidth at signs, bare hosts)
// become "<email>"; the rest of a Cookie or Set-Cookie header's line
// "<secret>"; paths (see scrubPaths: file: and file-share URLs, absolute,
// "~" and relative paths, drives, shares) "<path>", spaces, commas and
// colons of names included, or "/home/<user>" and the like for a profile
// folder alone; profile folders elsewhere keep only their placeholder;
// bearer and basic credentials, JSON Web Tokens, and the values of token,
// secret, password, key, code, signature, hmac, auth, session and cookie
// names (key=, "refreshToken": "...", {"name": "Set-Cookie", "value": ...},
// token: ..., any letter case) become "<secret>". Linear in the length of
// `text`; pure; any thread.
QString scrubPersonalData(const QString &text);

} // namespace zuvo
