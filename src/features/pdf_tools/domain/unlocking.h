#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// Opens the document under "unlock-" n ":" name and writes it again in full
// without its security handler. A document that needs no password opens at
// once and is simply written again. Otherwise the password is tried, one
// fresh open per try, as typed and in the byte forms writers store (its
// UTF-8 bytes, and its Latin-1 bytes when every character is below U+0100).
// Throws PdfToolException: protectedByPassword for a refused password on a
// file that looks encrypted, unreadable otherwise.
QByteArray unlockPdf(pdf::EngineContext &context, const PdfSource &source, const QString &password);

// The same on the PDF worker.
WorkerFuture<QByteArray> unlockPdf(const PdfSource &source, const QString &password);

} // namespace zuvo
