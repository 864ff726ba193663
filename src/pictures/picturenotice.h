#pragma once

#include "pictures/imagecodec.h"

#include <QByteArray>
#include <QString>

// What a screen says about a picture file it could not open. Interface
// thread.
namespace zuvo {

// That it is too large for this computer (with its size) when its header
// says so, else the screen's own words for an unreadable file.
QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable,
                      ImageTarget target = {});

// One text per reason the picture `name` was not opened for: not a picture
// the app reads, damaged, too large to open on this computer (with its size:
// the refusal's, else the header's of `bytes`), busy. A refusal of no kind
// (a decode that failed without one) reads as `otherwise` where one is given
// (the picture was read, a later step failed), else as damaged.
QString pictureRefusalNotice(const ImageRefusal &why, const QString &name, const QByteArray &bytes = {},
                             const QString &otherwise = {});

// That the picture `name` could not be finished because its output could
// not be written to the temporary folder (named), where work in progress
// waits: what the user can free.
QString pictureUnwrittenNotice(const QString &name);

} // namespace zuvo
