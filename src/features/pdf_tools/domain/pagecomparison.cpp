/*
 * Compares two PDFs page by page as pictures. Each page pair is rendered at one pixel per point on
 * a worker thread and diffed pixel by pixel, which gives a changed-pixel ratio and, above a small
 * threshold, a JPEG that marks changes in red over a faded copy of the first page. The synchronous
 * comparePdfs reads both page counts and keeps a window of page jobs running, limited by the
 * pool's thread count and by an estimated pixel-byte budget. It collects results strictly in page
 * order, and pages found in only one document are reported without rendering. The asynchronous
 * overload runs the same loop on its own thread and engine context.
 */
#include "pagecomparison.h"

#include "argumentchecks.h"
#include "documentaccess.h"
#include "pagerendering.h"
#include "concurrency/workerpool.h"
#include "pdf/owncontextjobs.h"
#include "pdf/enginecontext.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <stdexcept>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are QImage::Format_ARGB32 only on little-endian");

namespace zuvo {

using pdf::EngineContext;

namespace {

constexpr int kChangedSum = 90;
constexpr double kPictureRatio = 0.0005;
constexpr int kDiffJpegQuality = 80;
// Page pairs in flight together may hold at most this many pixel bytes
// (one pair is always allowed, however large).
constexpr double kInFlightBytes = 512.0 * 1024 * 1024;

QImage wrapBgra(const QByteArray &pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4)
        throw std::invalid_argument("_diff: pixel buffer does not match its size");
    // The image borrows the array's bytes without copying, so the array must outlive it; in _diff
    // the input outlives both wrapped images. On little-endian each pixel is stored as blue,
    // green, red and alpha bytes.
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height,
                  qsizetype(width) * 4, QImage::Format_ARGB32);
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray out;
    // The buffer writes into out, so the encoded bytes are there once write succeeds.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kDiffJpegQuality);
    if (!writer.write(image))
        throw std::runtime_error("difference picture encoding failed: "
                                 + writer.errorString().toStdString());
    return out;
}

// Renders page `page` of both documents with this thread's own engine
// context and compares them.
_DiffOutput comparePage(const PdfSource &first, const PdfSource &second, int page)
{
    // Each worker thread has its own context, so concurrent pages never share engine state.
    EngineContext &context = EngineContext::forThisThread();
    const RenderedPage a = renderPageBgra(context, first, page, 1);
    const RenderedPage b = renderPageBgra(context, second, page, 1);
    try {
        // Running out of memory while diffing is reported as an unreadable first document; an
        // invalid_argument from a mismatched buffer passes through unchanged.
        return _diff({a.pixels, b.pixels, a.widthPx, a.heightPx, b.widthPx, b.heightPx});
    } catch (const std::bad_alloc &) {
        throw PdfToolException(PdfToolFailure::unreadable, first.name);
    }
}

double pairBytes(const PageSize &a, const PageSize &b)
{
    // Both renders, the scaled second page and the three-channel picture.
    return (a.width * a.height * 3 + b.width * b.height) * 4;
}

} // namespace

_DiffOutput _diff(const _DiffInput &input)
{
    const QImage first = wrapBgra(input.first, input.firstWidth, input.firstHeight);
    QImage second = wrapBgra(input.second, input.secondWidth, input.secondHeight);
    if (second.size() != first.size()) {
        // Nearest-neighbour scaling returns a new image, so the second page is compared at the
        // first page's size; a null result means the allocation failed.
        second = second.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (second.isNull())
            throw std::bad_alloc();
    }
    QImage out(first.size(), QImage::Format_RGB888);
    if (out.isNull())
        throw std::bad_alloc();

    qint64 changed = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar *a = first.constScanLine(y);
        const uchar *b = second.constScanLine(y);
        uchar *o = out.scanLine(y);
        for (int x = 0; x < first.width(); ++x, a += 4, b += 4, o += 3) {
            // For this pixel format, bytes 2, 1 and 0 are red, green and blue.
            const int r1 = a[2], g1 = a[1], b1 = a[0];
            const int sum = std::abs(r1 - b[2]) + std::abs(g1 - b[1]) + std::abs(b1 - b[0]);
            if (sum > kChangedSum) {
                o[0] = 229;
                o[1] = 32;
                o[2] = 42;
                ++changed;
            } else {
                // Unchanged pixels become a weighted grey that is then faded towards white: grey 0
                // gives 255 - round(114.75) = 140, and grey 255 stays 255.
                const double grey = std::round(0.3 * r1 + 0.59 * g1 + 0.11 * b1);
                const auto faded = uchar(255 - std::round((255 - grey) * 0.45));
                o[0] = o[1] = o[2] = faded;
            }
        }
    }

    _DiffOutput output;
    // The 64-bit product avoids int overflow on large pages. For a 595 x 842 page, 500990 x 0.0005
    // = 250.5, so at least 251 changed pixels are needed before a picture is encoded.
    output.ratio = double(changed) / double(std::max<qint64>(1, qint64(first.width()) * first.height()));
    if (output.ratio > kPictureRatio)
        output.image = encodeJpeg(out);
    return output;
}

QList<PageDifference> comparePdfs(EngineContext &context, const PdfSource &first,
                                  const PdfSource &second, const CompareProgress &onProgress)
{
    requireProgress(onProgress);
    const std::vector<PageSize> firstSizes = readPageSizes(context, first);
    const std::vector<PageSize> secondSizes = readPageSizes(context, second);
    const int a = int(firstSizes.size());
    const int b = int(secondSizes.size());
    const int total = std::max(a, b);
    const int common = std::min(a, b);

    struct Pending {
        WorkerFuture<_DiffOutput> future;
        double bytes;
    };
    std::deque<Pending> inFlight;
    double bytesInFlight = 0;
    // inFlight holds pages p up to nextToStart - 1, oldest first; pages from nextToStart onwards
    // in the shared range are not yet submitted.
    int nextToStart = 1;
    const int maxInFlight = WorkerPool::pages().maxThreadCount();

    QList<PageDifference> results;
    try {
        for (int p = 1; p <= total; ++p) {
            while (nextToStart <= common && int(inFlight.size()) < maxInFlight) {
                const double bytes = pairBytes(firstSizes[size_t(nextToStart - 1)],
                                               secondSizes[size_t(nextToStart - 1)]);
                // The budget applies only when something is already running, so one oversized pair
                // still starts. This also guarantees that inFlight is non-empty and that its front
                // is page p when it is consumed below.
                if (!inFlight.empty() && bytesInFlight + bytes > kInFlightBytes)
                    break;
                const int page = nextToStart++;
                inFlight.push_back({runInBackground(WorkerPool::pages(),
                                                         [first, second, page] {
                                                             return comparePage(first, second, page);
                                                         }),
                                    bytes});
                bytesInFlight += bytes;
            }
            if (p > common) {
                // Beyond the shorter document nothing is rendered: the page counts as wholly
                // changed, with no picture.
                results.append(PageDifference{p, 1.0, std::nullopt, true});
            } else {
                Pending pending = std::move(inFlight.front());
                inFlight.pop_front();
                bytesInFlight -= pending.bytes;
                // Blocks until page p is done, even if later pages finished first, so results and
                // progress keep page order.
                _DiffOutput output = pending.future.result(); // rethrows the worker's exception
                results.append(PageDifference{p, output.ratio, std::move(output.image), false});
            }
            onProgress(p, total);
        }
    } catch (...) {
        // Leave nothing running: the workers hold documents and copies.
        for (Pending &pending : inFlight)
            waitQuietly(pending.future);
        throw;
    }
    return results;
}

WorkerFuture<QList<PageDifference>> comparePdfs(const PdfSource &first, const PdfSource &second,
                                           CompareProgress onProgress)
{
    requireProgress(onProgress);
    // The source copies and the moved progress callback live in the job, so the caller's arguments
    // may go before it finishes.
    return pdf::runWithOwnContext(
        [first, second, onProgress = std::move(onProgress)](EngineContext &context) {
            return comparePdfs(context, first, second, onProgress);
        });
}

} // namespace zuvo
