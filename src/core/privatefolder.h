#pragma once

#include <QString>

#include <optional>

namespace zuvo {

// The maker's and the product's names, which name the data folders:
// <data home>/<organisation>/<application>.
inline constexpr char kOrganisationName[] = "Brontell Labs";
inline constexpr char kApplicationName[] = "Zuvo PDF Desk";

// What makePrivateFolder does with a symbolic link where the folder belongs.
enum class LinkAtFolder {
    refuse, // leave it and fail (a link the user may have made on purpose)
    replace, // remove the link (never its target) and make the folder
};

// Makes the missing folders of `path`, each 0700 whatever the umask.
// Folders that exist are left as they are. Never throws; any thread.
bool makeFolders(const QString &path);

// `path`, a folder the app names for itself, as a folder only this user may
// enter: missing parents made as by makeFolders, then the folder itself made
// or, when it is ours, set to 0700 through a descriptor opened without
// following links. A link there is refused or replaced as `onLink` says; a
// file, a folder of another user or a sticky one (shared by nature, never
// closed) fails. Never throws; any thread.
bool makePrivateFolder(const QString &path, LinkAtFolder onLink);

// The application's data folder (AppDataLocation); none while the
// organisation is unnamed, as the folder above it would then be the
// desktop's shared data folder, which is not ours to close.
std::optional<QString> appDataFolder();

// The application's data folder `folder` and the organisation's folder above
// it, made where missing and made private in that order (links refused), so
// nothing can be planted below either after its check. Only a folder named
// for the maker (kOrganisationName) or the product (kApplicationName) has
// its mode changed: any other the app did not make, the temporary folder
// say, is others' too and keeps its mode (the data folder must still be
// this user's). On failure `refused`, when given, names the folder that
// failed. Call it before each use of the folder. Never throws; any thread.
bool makeDataFolder(const QString &folder, QString *refused = nullptr);

} // namespace zuvo
