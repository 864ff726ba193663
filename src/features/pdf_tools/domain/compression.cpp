#include "compression.h"

#include "core/deviceprofile.h"

#include "documentaccess.h"
#include "pageassembly.h"
#include "pagerendering.h"
#include "pageworkers.h"
#include "pdf/owncontextjobs.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/enginenavigation.h"
#include "pdf/engineerror.h"
#include "stamping.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zuvo {

using pdf::EngineContext;

namespace {

// Each page worker holds its own open document, its engine cache and the
// page it draws: the pixels and their copy on the way to JPEG, and the
// pictures the page decodes (measured at scale 2 on an encrypted manual,
// ~14 MB a worker; a photo page adds its decoded photo).
constexpr double kWorkerOverheadBytes = 4.0 * 1024 * 1024;
constexpr double kPictureBytesPerPixel = 4; // decoded, CMYK at most

} // namespace

int _compressWorkers(const std::vector<PageSize> &sizes, const QList<qint64> &pictures, double scale,
                     qint64 budgetBytes)
{
    if (sizes.empty())
        return 1;
    std::vector<double> costs;
    costs.reserve(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double pagePixels = sizes[i].width * sizes[i].height * scale * scale * 4 * 2;
        const double picture = i < size_t(pictures.size()) ? double(pictures[qsizetype(i)]) * kPictureBytesPerPixel : 0;
        costs.push_back(pagePixels + picture + kWorkerOverheadBytes);
    }
    // As many workers as the costliest pages that fit together: any set of
    // pages in flight at once then fits too.
    std::sort(costs.begin(), costs.end(), std::greater<>());
    int workers = 0;
    for (double held = 0; workers < int(costs.size()) && held + costs[size_t(workers)] <= double(budgetBytes); ++workers)
        held += costs[size_t(workers)];
    return std::max(1, workers);
}

bool _worthReplacing(qint64 jpegSize, qint64 pageSize)
{
    // In integers: 0.85 x 100000 is not exactly 85000 in floating point.
    return jpegSize * 100 < pageSize * 85;
}

CompressResult compressPdf(EngineContext &context, const PdfSource &source,
                           const std::function<bool()> &isCancelled,
                           const std::function<void(int, int)> &onProgress, int jpegQuality,
                           double scale)
{
    std::vector<PageSize> sizes;
    QList<qint64> pictures;
    _blaming(source, [&] {
        const pdf::EngineDocument doc = _open(context, source);
        for (const QSizeF &size : pdf::loadPageSizes(doc)) // one walk of the page tree
            sizes.push_back({size.height(), size.width()});
        try {
            pictures = pdf::loadPagePicturePixels(doc);
        } catch (const pdf::EngineError &) {
            // Only a guess at the workers' memory: a tree the lookup cannot
            // read is weighed by its pages, and the pages fail later if at all.
        }
    });
    const int count = int(sizes.size());
    if (!std::isfinite(scale) || scale <= 0)
        throw std::invalid_argument("scale must be a positive number");
    std::vector<int> pages(static_cast<size_t>(count));
    std::iota(pages.begin(), pages.end(), 1);

    // Each page worker opens the document once and weighs its pages alone.
    // A page is drawn only when its picture could come in under the limit:
    // no JPEG is smaller than _jpegSizeFloor, and that alone rules out most
    // text pages, whose one-page PDFs weigh a few KB.
    std::map<int, QByteArray> replacements;
    forPagesInOrder(
        pages, sizes, scale, [&source] { return _open(EngineContext::forThisThread(), source); },
        [&](const pdf::EngineDocument &doc, int page) -> std::optional<QByteArray> {
            const PageSize &size = sizes[size_t(page - 1)];
            const qint64 pageSize =
                _extractPageGroup(EngineContext::forThisThread(), doc, source, {page}).size();
            const QSize pixels = _renderedPixelSize(size, scale);
            if (!_worthReplacing(_jpegSizeFloor(pixels.width(), pixels.height()), pageSize))
                return std::nullopt;
            QByteArray jpeg = _renderPageImage(doc, source, page, size, PageImageFormat::jpg, scale, jpegQuality);
            if (!_worthReplacing(jpeg.size(), pageSize))
                return std::nullopt;
            return jpeg;
        },
        [&](int, int page, std::optional<QByteArray> jpeg) {
            if (jpeg)
                replacements.emplace(page, std::move(*jpeg));
            if (onProgress)
                onProgress(page, count);
        },
        [&isCancelled] { return isCancelled && isCancelled(); }, _compressWorkers(sizes, pictures, scale, DeviceProfile::current().pageWorkerBudgetBytes()));

    CompressResult result;
    result.inputSize = source.bytes.size();
    result.pageCount = count;
    result.bytes = source.bytes;
    if (replacements.empty())
        return result;
    QByteArray output = replacePagesWithImages(context, source, replacements);
    if (output.size() < source.bytes.size()) {
        result.bytes = std::move(output);
        result.replacedPages = int(replacements.size());
    }
    return result;
}

QByteArray flattenPdf(EngineContext &context, const PdfSource &source,
                      const std::function<void(int, int)> &onProgress)
{
    // A stamp that draws nothing on every page: the pages are spread over
    // the page workers, and come back in page order.
    StampOptions options;
    options.onProgress = onProgress;
    options.scale = 2;
    options.jpegQuality = 88;
    return stampPages(context, source, {}, options);
}

WorkerFuture<CompressResult> compressPdf(const PdfSource &source, std::function<bool()> isCancelled,
                                    std::function<void(int, int)> onProgress, int jpegQuality,
                                    double scale)
{
    return pdf::runWithOwnContext([=](EngineContext &context) {
        return compressPdf(context, source, isCancelled, onProgress, jpegQuality, scale);
    });
}

WorkerFuture<QByteArray> flattenPdf(const PdfSource &source, std::function<void(int, int)> onProgress)
{
    return pdf::runWithOwnContext(
        [=](EngineContext &context) { return flattenPdf(context, source, onProgress); });
}

} // namespace zuvo
