#include "compression.h"

#include "documentaccess.h"
#include "pageassembly.h"
#include "pagerendering.h"
#include "pdf/background.h"
#include "stamping.h"

#include <map>

namespace zuvo {

using pdf::EngineContext;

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
    const int count = readPageCount(context, source);
    RenderPagesOptions render;
    render.jpgQuality = jpegQuality;
    std::map<int, QByteArray> replacements;
    for (int page = 1; page <= count; ++page) {
        if (isCancelled && isCancelled())
            break;
        const qint64 pageSize = extractPageGroups(context, source, {{page}}).first().size();
        QByteArray jpeg =
            renderPdfPages(context, source, {page}, PageImageFormat::jpg, scale, render).first();
        if (_worthReplacing(jpeg.size(), pageSize))
            replacements.emplace(page, std::move(jpeg));
        if (onProgress)
            onProgress(page, count);
    }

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

QFuture<CompressResult> compressPdf(const PdfSource &source, std::function<bool()> isCancelled,
                                    std::function<void(int, int)> onProgress, int jpegQuality,
                                    double scale)
{
    return pdf::runWithOwnContext([=](EngineContext &context) {
        return compressPdf(context, source, isCancelled, onProgress, jpegQuality, scale);
    });
}

QFuture<QByteArray> flattenPdf(const PdfSource &source, std::function<void(int, int)> onProgress)
{
    return pdf::runWithOwnContext(
        [=](EngineContext &context) { return flattenPdf(context, source, onProgress); });
}

} // namespace zuvo
