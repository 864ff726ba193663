#pragma once

#include <QByteArray>
#include <QString>

namespace zuvo {

// The Linux form of the share sheet: the ways a written file leaves the app.
// Interface thread. Each throws std::runtime_error when it cannot be done.
namespace desktopshare {

// Writes `bytes` as `name` into a new folder only this user can enter and
// flushes it to disk; returns the file's path. The folder is left in place
// for the program that takes the file.
QString writeShareCopy(const QString &name, const QByteArray &bytes);

// A new mail with the file attached (xdg-email, no shell in between).
void sendByEmail(const QString &path);

// The file selected in the file manager (FileManager1 over D-Bus), else
// its folder opened.
void showInFolder(const QString &path);

// The file on the clipboard as a file URI, as file managers copy it.
void copyFile(const QString &path);

} // namespace desktopshare
} // namespace zuvo
