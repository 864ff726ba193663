/*
 * Filters dropped URLs to local paths with an accepted extension.
 */
#include "droppedfiles.h"

#include <QFileInfo>

namespace zuvo {

QStringList droppedLocalFiles(const QList<QUrl> &urls, const QStringList &extensions)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString name = QFileInfo(path).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot at index 0 is skipped, so ".pdf" is dropped, while "a.tar.PDF" matches "pdf".
        if (dot > 0 && extensions.contains(name.mid(dot + 1).toLower()))
            paths << path;
    }
    return paths;
}

} // namespace zuvo
