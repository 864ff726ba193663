#pragma once

#include <QString>

namespace zuvo {

// What makePrivateFolder does with a symbolic link where the folder belongs.
enum class LinkAtFolder {
    refuse, // leave it and fail (a link the user may have made on purpose)
    replace, // remove the link (never its target) and make the folder
};

// Makes the missing folders of `path`, each 0700 whatever the umask.
// Folders that exist are left as they are. Never throws; any thread.
bool makeFolders(const QString &path);

// `path` as a folder only this user may enter: missing parents made as by
// makeFolders, then the folder itself made or, when it is ours, set to 0700
// through a descriptor opened without following links. A link there is
// refused or replaced as `onLink` says; a file, or a folder of another user,
// fails. Never throws; any thread.
bool makePrivateFolder(const QString &path, LinkAtFolder onLink);

} // namespace zuvo
