#pragma once

#include <QString>
#include <QStringView>

namespace zuvo::scrub {

// `text` with every path that may name a user's file or folder replaced:
// a profile folder alone by "/home/<user>", "/Users/<user>" or
// "C:\Users\<user>", any other path by "<path>". Paths are file: URLs and
// URLs of file shares (smb://, sftp://, any scheme but the web's and qrc:),
// absolute paths outside the system's own folders (/usr, /lib, /etc, ...),
// "~/" and "~name/" paths, drive paths, UNC shares with either slash, and
// relative paths that read as such ("Documents/x.pdf", "a/b/c"). A path may
// begin after a label's colon ("error:/home/..."). Linear in the length of
// `text`; pure; any thread.
QString scrubPaths(const QString &text);

} // namespace zuvo::scrub
