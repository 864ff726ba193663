#pragma once

#include <QString>

namespace zuvo {

// `text` without the personal data an error text may carry, in this order:
// Windows and macOS profile folders and /home/<name> become "<user>", e-mail
// addresses "<email>"; then the rest of any absolute path under /home, /root,
// /media, /mnt, /run/media, the temporary folder or the home folder, and any
// file: URL, becomes "<path>" (a trailing ":line:column" stays); bearer
// tokens, JWT-shaped strings and the values of key=, token= and
// refresh_token= become "<secret>". Pure; any thread.
QString scrubPersonalData(const QString &text);

} // namespace zuvo
