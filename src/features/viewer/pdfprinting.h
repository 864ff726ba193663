#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QString>

class QPrinter;

namespace zuvo {

// Sends the PDF as the print dialog set `printer` up: print-to-file writes the
// bytes unchanged; a CUPS destination gets the bytes unchanged with the
// dialog's copies and page ranges; any other printer gets the pages rendered
// at 300 dpi. Any thread except that the rendering must not share `printer`.
// Throws std::runtime_error (or the engine's errors) when it fails.
void sendToPrinter(QPrinter &printer, const QString &jobName, const QByteArray &pdf);

// Counts the pages on a worker, then the system's print dialog with `jobName`
// and its page range limited to them, then sendToPrinter on a worker.
// Interface thread. Completes when the job is handed over; a cancelled
// dialog completes at once with nothing printed; bytes the engine cannot
// open fail before any dialog.
WorkerFuture<void> printPdf(const QString &jobName, const QByteArray &pdf);

} // namespace zuvo
