/*
 * Opens PDF sources from memory with the engine and sorts failures into "needs a password" or
 * "unreadable" by scanning the raw bytes. tryOpen reduces every open attempt to three outcomes,
 * which _open and isPasswordProtected turn into a document, a result or a PdfToolException. Each
 * open takes a fresh number from a process-wide atomic counter to build its document name. The
 * read functions run their work inside _blaming, and the overloads without a context queue the
 * same calls on the shared PDF worker.
 */
#include "documentaccess.h"

#include "pdf/enginedocument.h"
#include "pdf/enginenavigation.h"
#include "pdf/engineerror.h"
#include "pdf/pdfworker.h"

#include <atomic>
#include <cstring>

namespace zuvo {

using pdf::EngineContext;
using pdf::EngineDocument;
using pdf::EngineError;

namespace {
// Starts at 1, and fetch_add hands each caller a distinct number on any thread, so two opens of
// the same source name still get different document names.
std::atomic<int> g_sourceCounter{1};

// For example, prefix "tool-", n 7 and name "a.pdf" give "tool-7:a.pdf".
QString sourceName(const char *prefix, int n, const QString &name)
{
    return QString::fromLatin1(prefix) + QString::number(n) + QLatin1Char(':') + name;
}
} // namespace

int takeSourceNumber() { return g_sourceCounter.fetch_add(1); }

bool _containsAscii(const QByteArray &bytes, const char *text, qsizetype start, qsizetype end)
{
    const auto length = qsizetype(std::strlen(text));
    const qsizetype windowEnd = std::min(end, bytes.size());
    const char *data = bytes.constData();
    // Start is clamped to 0, and the loop stops once the text would run past windowEnd, so a match
    // must lie wholly inside the window; a start beyond windowEnd finds nothing.
    for (qsizetype i = std::max<qsizetype>(start, 0); i + length <= windowEnd; ++i) {
        if (std::memcmp(data + i, text, size_t(length)) == 0)
            return true;
    }
    return false;
}

bool _looksEncrypted(const QByteArray &bytes)
{
    if (!_containsAscii(bytes, "%PDF", 0, 1024))
        return false;
    const qsizetype size = bytes.size();
    // For a 100000-byte file the tail scan starts at 34464; files of 64 KiB or less are scanned
    // whole.
    const qsizetype tailStart = size <= 65536 ? 0 : size - 65536;
    if (_containsAscii(bytes, "/Encrypt", tailStart, size))
        return true;
    // This runs only after the header check passed, so bytes that are not a PDF are never reported
    // as encrypted.
    return _containsAscii(bytes, "/Encrypt", 0, 8192);
}

PdfToolException _passwordOrDamaged(const PdfSource &source)
{
    return PdfToolException(_looksEncrypted(source.bytes) ? PdfToolFailure::protectedByPassword
                                                          : PdfToolFailure::unreadable,
                            source.name);
}

namespace {

enum class OpenOutcome { opened, engineRefused, otherError };

// Our engine opens more than a strict one would: it repairs truncated files
// (often into zero pages) and opens encrypted files that then need a
// password. Both count as the engine refusing the file, so the decision
// between a password and damage is taken from the bytes.
OpenOutcome tryOpen(EngineContext &context, const PdfSource &source, const QString &name,
                    std::optional<EngineDocument> &out)
{
    try {
        EngineDocument doc = EngineDocument::openBytes(context, source.bytes, name);
        // A locked document or one with no pages is treated like a refusal, so the caller decides
        // between password and damage from the bytes.
        if (doc.isLocked() || doc.pageCount() <= 0)
            return OpenOutcome::engineRefused; // `doc` is released here
        out.emplace(std::move(doc));
        return OpenOutcome::opened;
    } catch (const EngineError &error) {
        // Running out of memory says nothing about the file, so it is not sent to the
        // password-or-damage test; every other engine error is.
        return error.kind() == EngineError::Kind::OutOfMemory ? OpenOutcome::otherError
                                                              : OpenOutcome::engineRefused;
    } catch (const std::bad_alloc &) {
        return OpenOutcome::otherError;
    }
}

} // namespace

EngineDocument _open(EngineContext &context, const PdfSource &source)
{
    const int n = takeSourceNumber();
    std::optional<EngineDocument> doc;
    // otherError breaks out of the switch and reaches the plain unreadable throw below.
    switch (tryOpen(context, source, sourceName("tool-", n, source.name), doc)) {
    case OpenOutcome::opened:
        return std::move(*doc);
    case OpenOutcome::engineRefused:
        throw _passwordOrDamaged(source);
    case OpenOutcome::otherError:
        break;
    }
    throw PdfToolException(PdfToolFailure::unreadable, source.name);
}

int readPageCount(EngineContext &context, const PdfSource &source)
{
    return _blaming(source, [&] { return _open(context, source).pageCount(); });
}

std::vector<PageSize> readPageSizes(EngineContext &context, const PdfSource &source)
{
    return _blaming(source, [&] {
        const EngineDocument doc = _open(context, source);
        std::vector<PageSize> sizes;
        // PageSize lists height before width, so the braces take height first.
        for (const QSizeF &size : pdf::loadPageSizes(doc)) // one walk of the page tree
            sizes.push_back({size.height(), size.width()});
        return sizes;
    });
}

bool isPasswordProtected(EngineContext &context, const PdfSource &source)
{
    const int n = takeSourceNumber();
    std::optional<EngineDocument> doc;
    // An opened probe document is released when `doc` leaves scope; this function does not run
    // inside _blaming.
    if (tryOpen(context, source, sourceName("probe-", n, source.name), doc) == OpenOutcome::opened)
        return false;
    // Every outcome other than opened, out of memory included, ends up here; only the byte scan
    // decides between true and unreadable.
    if (_looksEncrypted(source.bytes))
        return true;
    throw PdfToolException(PdfToolFailure::unreadable, source.name);
}

WorkerFuture<int> readPageCount(const PdfSource &source)
{
    // The source is captured by value, so the queued work keeps its own copy after the caller
    // returns.
    return pdf::PdfWorker::instance().submit(
        [source](EngineContext &context) { return readPageCount(context, source); });
}

WorkerFuture<std::vector<PageSize>> readPageSizes(const PdfSource &source)
{
    return pdf::PdfWorker::instance().submit(
        [source](EngineContext &context) { return readPageSizes(context, source); });
}

WorkerFuture<bool> isPasswordProtected(const PdfSource &source)
{
    return pdf::PdfWorker::instance().submit(
        [source](EngineContext &context) { return isPasswordProtected(context, source); });
}

} // namespace zuvo
