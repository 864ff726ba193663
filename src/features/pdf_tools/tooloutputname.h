#pragma once

#include <QString>

namespace zuvo {

// A tool's output name: `fileName` without its last extension, then `suffix`
// and ".pdf" ("Report.final.pdf" -> "Report.final_x.pdf"); a leading dot
// starts no extension.
inline QString toolOutputName(const QString &fileName, const QString &suffix)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return base + suffix + QStringLiteral(".pdf");
}

} // namespace zuvo
