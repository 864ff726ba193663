#pragma once

#include <QByteArray>
#include <QString>

namespace zuvo::thumbnails {

// The largest file a thumbnail is made of.
inline constexpr qint64 kMaxInputBytes = qint64(512) << 20;

// The whole content of the regular file at `path`, at most `maxBytes` long.
// Never blocks on a FIFO or a device: they are refused, as are directories,
// empty files and files larger than `maxBytes` (checked before reading and
// again while reading, for a file that grows). Throws ThumbnailError.
QByteArray readThumbnailInput(const QString &path, qint64 maxBytes = kMaxInputBytes);

} // namespace zuvo::thumbnails
