#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zuvo {

// The Linux form of the share sheet: the ways a written file leaves the app.
// Interface thread. Each throws std::runtime_error when it cannot be done.
namespace desktopshare {

// Writes `bytes` as `name` (0600) into a new folder "zuvo-share-XXXXXX" of
// the temporary folder that only this user can enter (0700), flushed to
// disk; returns the file's path. Once handed over, the copy stays for the
// program that takes it (a mail being written, the clipboard, a file
// manager), until removeStaleShareCopies at a later start.
QString writeShareCopy(const QString &name, const QByteArray &bytes);

// The copy's step after its folder is made: `bytes` as `name` (or
// "document.pdf" when that is no file name) in `folder`, by writeKeptFile's
// rules; returns the file's path.
QString writeCopyInto(const QString &folder, const QString &name, const QByteArray &bytes);

// Removes a copy made by writeShareCopy and its folder; anything else is
// left alone. Never throws.
void removeShareCopy(const QString &path);

// Removes this user's share folders in `tempFolder` last changed before
// `before` (copies of earlier runs; a younger one may still serve another
// running instance). Never throws; any thread.
void removeStaleShareCopies(const QString &tempFolder, const QDateTime &before);

// A new mail with the file attached (xdg-email, no shell in between).
void sendByEmail(const QString &path);

// The file selected in the file manager (FileManager1 over D-Bus), else
// its folder opened.
void showInFolder(const QString &path);

// The file on the clipboard as a file URI, as file managers copy it.
void copyFile(const QString &path);

} // namespace desktopshare
} // namespace zuvo
