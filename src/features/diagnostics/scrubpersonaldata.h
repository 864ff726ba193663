#pragma once

#include <QString>

namespace zuvo {

// `text` without the personal data an error text may carry. Percent-encoding
// is decoded first, so encoded addresses and paths are seen as what they are.
// Then, in this order: Windows and macOS profile folders and /home/<name>
// become "<user>", e-mail addresses (any script) "<email>"; file: URLs, and
// absolute paths outside the system's own folders (/usr, /lib, /etc, ...),
// "~/" paths, Windows drive paths outside a profile and UNC paths become
// "<path>", spaces included, up to a quote, the line's end, or a ":" or ","
// that ends a clause (a trailing ":line:column" stays); bearer and basic
// credentials, JWT-shaped strings, and the values of token, secret, password,
// key, code and signature names (key=, "refreshToken": "...", token: ...,
// any letter case) become "<secret>". Pure; any thread.
QString scrubPersonalData(const QString &text);

} // namespace zuvo
