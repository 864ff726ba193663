#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace zuvo {

// The local files among dropped URLs whose last extension, lower-cased, is
// one of `extensions` (lower case, no dot), as paths in drop order. Remote
// URLs and other files are skipped; a leading dot starts no extension.
QStringList droppedLocalFiles(const QList<QUrl> &urls, const QStringList &extensions);

} // namespace zuvo
