#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <functional>
#include <vector>

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

struct PageSize;

struct CompressResult {
    QByteArray bytes;      // the output; the input's own bytes when nothing was gained
    qint64 inputSize = 0;  // bytes
    int replacedPages = 0; // pages that are pictures in the output; 0 when the input is returned
    int pageCount = 0;     // of the input
};

// Whether a page picture of `jpegSize` bytes is worth more than the page's
// own one-page PDF of `pageSize` bytes: under 85 % of it.
bool _worthReplacing(qint64 jpegSize, qint64 pageSize);

// How many page workers compress may run: as many as the costliest pages
// (drawn at `scale`, plus the decoded pixels their pictures state) fit in
// `budgetBytes` together, and at least one.
int _compressWorkers(const std::vector<PageSize> &sizes, const QList<qint64> &pictures, double scale,
                     qint64 budgetBytes);

// Replaces every page whose JPEG picture (at `scale` pixels per point and
// `jpegQuality`) is under 85 % of the page as a one-page PDF, and keeps the
// result only when the whole file got smaller. Pages are examined on the
// page workers, each of which opens the document once; a page whose picture
// cannot come in under the limit is not drawn. `isCancelled` is asked before
// each page is taken, in page order; a cancel is no error: the pages taken
// so far decide. `onProgress` gets (page, page count) after each page; both
// run on the calling thread. Throws
// PdfToolException (open failures, a page that cannot be rendered); an
// exception from a callback passes through.
CompressResult compressPdf(pdf::EngineContext &context, const PdfSource &source,
                           const std::function<bool()> &isCancelled,
                           const std::function<void(int, int)> &onProgress, int jpegQuality,
                           double scale);

// Every page becomes a JPEG picture (scale 2, quality 88) of its displayed
// size, which burns annotations and form fields into it. `onProgress` gets
// (pages done, page count) after each page. Throws as compressPdf.
QByteArray flattenPdf(pdf::EngineContext &context, const PdfSource &source,
                      const std::function<void(int, int)> &onProgress);

// The same on a background thread with its own engine context, so that long
// runs never hold up the viewer. The callbacks are called on that thread.
WorkerFuture<CompressResult> compressPdf(const PdfSource &source, std::function<bool()> isCancelled,
                                    std::function<void(int, int)> onProgress, int jpegQuality,
                                    double scale);
WorkerFuture<QByteArray> flattenPdf(const PdfSource &source, std::function<void(int, int)> onProgress);

} // namespace zuvo
