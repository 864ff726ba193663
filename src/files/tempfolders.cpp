/*
 * Deletes temporary folders made from the `<prefix>XXXXXX` template. Candidates are listed by
 * pattern, and each is removed only when it passes isOwnTempFolder's checks on name, type, link
 * and owner and is older than `before`.
 */
#include "tempfolders.h"

#include <QDir>

#include <unistd.h>

namespace zuvo {

bool isOwnTempFolder(const QFileInfo &folder, const QString &prefix)
{
    // The name length must be exactly the prefix plus six characters, one for each X of the
    // template.
    return folder.fileName().startsWith(prefix) && folder.fileName().size() == prefix.size() + 6 && folder.isDir() &&
           !folder.isSymLink() && folder.ownerId() == ::getuid();
}

void removeStaleTempFolders(const QString &tempFolder, const QString &prefix, const QDateTime &before)
{
    const QFileInfoList folders =
        QDir(tempFolder).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders)
        if (isOwnTempFolder(folder, prefix) && folder.lastModified() < before)
            QDir(folder.filePath()).removeRecursively();
}

} // namespace zuvo
