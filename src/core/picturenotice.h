#pragma once

#include "core/imagecodec.h"

#include <QByteArray>
#include <QString>

// What a screen says about a picture file it could not open: that it is
// too large for this computer (with its size) when its header says so, else
// the screen's own words for an unreadable file. Interface thread.
namespace zuvo {

QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable,
                      ImageTarget target = {});

} // namespace zuvo
