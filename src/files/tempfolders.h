#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

namespace zuvo {

// Whether `folder` is one this user made from the template
// `<prefix>XXXXXX`: the name, a real folder (not a link someone placed)
// and ours. Never throws.
bool isOwnTempFolder(const QFileInfo &folder, const QString &prefix);

// Removes this user's `<prefix>XXXXXX` folders in `tempFolder` last changed
// before `before`: what earlier runs left (a younger one may serve another
// running instance). Never throws; any thread.
void removeStaleTempFolders(const QString &tempFolder, const QString &prefix, const QDateTime &before);

} // namespace zuvo
