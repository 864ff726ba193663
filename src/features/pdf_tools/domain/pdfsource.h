#pragma once

#include <QByteArray>
#include <QString>

namespace zuvo {

// Input of every document operation: the file name the user knows and the
// whole PDF. Built by callers, never changed by an operation; an operation
// with nothing to change returns these very bytes.
struct PdfSource {
    QString name;
    QByteArray bytes;
};

} // namespace zuvo
