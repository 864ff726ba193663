#pragma once

#include "concurrency/workerfuture.h"
#include "pdf/engineerror.h"
#include "pdfsource.h"
#include "pdftoolexception.h"

#include <QFuture>

#include <cstdint>
#include <new>
#include <vector>

namespace zuvo::pdf {
class EngineContext;
class EngineDocument;
} // namespace zuvo::pdf

namespace zuvo {

// Opening and checking documents. The functions taking an EngineContext run
// on the calling thread with that context; the overloads without one queue
// the same work on the PDF worker. Every engine document opened here is
// released before the call returns, on every path.

struct PageSize {
    double height = 0; // points, as displayed (after the page's rotation)
    double width = 0;
};

// The process-wide source-name counter: returns the current value and adds 1.
// Any thread.
int takeSourceNumber();

// Opens `source` from memory under the name "tool-" n ":" name. A document
// that still needs a password, or has no usable page tree, counts as an open
// failure. Throws PdfToolException (as _passwordOrDamaged decides, or
// unreadable for any other engine error while opening).
pdf::EngineDocument _open(pdf::EngineContext &context, const PdfSource &source);

int readPageCount(pdf::EngineContext &context, const PdfSource &source);
std::vector<PageSize> readPageSizes(pdf::EngineContext &context, const PdfSource &source);

// Yes when the file cannot be opened without a password. Throws
// PdfToolException(unreadable) for a file that fails to open otherwise.
bool isPasswordProtected(pdf::EngineContext &context, const PdfSource &source);

WorkerFuture<int> readPageCount(const PdfSource &source);
WorkerFuture<std::vector<PageSize>> readPageSizes(const PdfSource &source);
WorkerFuture<bool> isPasswordProtected(const PdfSource &source);

// Runs engine work on `source` and turns what the engine raises into the one
// failure operations promise: an EngineError or a failed allocation makes the
// document unusable, PdfToolException(unreadable). A PdfToolException and
// caller mistakes (std::invalid_argument, std::out_of_range) pass unchanged,
// and so does EngineError(Cancelled): a stopped render is no failure of the
// file. Every operation that touches an engine document runs its work
// through here.
template <class Work>
auto _blaming(const PdfSource &source, Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const pdf::EngineError &error) {
        if (error.kind() == pdf::EngineError::Kind::Cancelled)
            throw;
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    } catch (const std::bad_alloc &) {
        throw PdfToolException(PdfToolFailure::unreadable, source.name);
    }
}

// The exception to raise when an open failed: protectedByPassword when the
// bytes look encrypted, else unreadable.
PdfToolException _passwordOrDamaged(const PdfSource &source);

// A cheap test on the raw file: a PDF header in the first 1024 bytes and
// "/Encrypt" in the last 64 KiB or the first 8 KiB.
bool _looksEncrypted(const QByteArray &bytes);

// Yes when `text` occurs as consecutive bytes wholly inside
// [start, min(end, bytes.size())).
bool _containsAscii(const QByteArray &bytes, const char *text, qsizetype start, qsizetype end);

} // namespace zuvo
