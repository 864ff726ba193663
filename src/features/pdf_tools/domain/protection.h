#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// A password-protected copy: every page becomes a JPEG picture (quality 85,
// rendered at `scale`) on a page of the source page's displayed size in
// points, and the new document is encrypted with AesV2Encryption, the
// password being both user and owner password with every permission.
// `onProgress(done, total)` is passed on to page rendering. Throws
// std::invalid_argument "password is empty" before anything is read, and
// the PdfToolException of opening or rendering the source unchanged.
QByteArray protectPdf(pdf::EngineContext &context, const PdfSource &source,
                      const QString &password, const std::function<void(int, int)> &onProgress,
                      double scale);

// The same on a background thread with its own engine context (onProgress
// is called there). An empty password fails the future at once.
WorkerFuture<QByteArray> protectPdf(const PdfSource &source, const QString &password,
                               std::function<void(int, int)> onProgress, double scale);

} // namespace zuvo
