#pragma once

#include "core/imagecodec.h"

#include <QByteArray>
#include <QString>

// What a screen says about a picture file it could not open. Interface
// thread.
namespace zuvo {

// That it is too large for this computer (with its size) when its header
// says so, else the screen's own words for an unreadable file.
QString pictureNotice(const QByteArray &bytes, const QString &name, const QString &unreadable,
                      ImageTarget target = {});

// One text per reason the gate gave for `name`: not a picture the app
// reads, damaged, too large to open on this computer (with its size), or
// busy; `otherwise` for no reason (the picture was read, something after
// it failed).
QString refusalNotice(const ImageRefusal &why, const QString &name, const QString &otherwise);

} // namespace zuvo
