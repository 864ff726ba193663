#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QPrinter;

namespace zuvo {

// Sends the PDF as the print dialog set `printer` up: print-to-file writes the
// bytes unchanged; a CUPS destination gets the bytes unchanged with the
// dialog's copies and page ranges; any other printer gets the pages rendered
// at 300 dpi. Any thread except that the rendering must not share `printer`.
// Returns the file written when it printed to a file, so the user can be
// told where it went. Throws std::runtime_error (or the engine's errors)
// when it fails.
std::optional<QString> sendToPrinter(QPrinter &printer, const QString &jobName, const QByteArray &pdf);

// Counts the pages on a worker, then the system's print dialog with `jobName`
// and its page range limited to them, then sendToPrinter on a worker.
// Interface thread. Completes when the job is handed over, with the file
// written when it printed to one; a cancelled dialog completes at once with
// nothing printed and no file; bytes the engine cannot open fail before any
// dialog.
WorkerFuture<std::optional<QString>> printPdf(const QString &jobName, const QByteArray &pdf);

} // namespace zuvo
