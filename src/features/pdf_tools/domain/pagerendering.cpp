/*
 * Renders PDF pages either to raw BGRA pixels or to encoded PNG or JPEG images. Page sizes become
 * pixel sizes by scale, then are rounded and clamped, and image output is further capped so the
 * longest side stays within kMaxPageImageSide. renderPdfPages checks every requested page up front
 * and then hands the list to page workers, each of which opens the document once; results,
 * progress and cancellation are handled here in page order. The asynchronous overloads run the
 * same work on the shared PDF worker or on a thread with its own engine context.
 */
#include "pagerendering.h"

#include "argumentchecks.h"
#include "documentaccess.h"
#include "pageworkers.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"
#include "pdf/owncontextjobs.h"
#include "pdf/pdfworker.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are QImage::Format_ARGB32 only on little-endian");

namespace zuvo {

using pdf::EngineContext;
using pdf::EngineDocument;
using pdf::EngineError;

QString toString(PageImageFormat format)
{
    return format == PageImageFormat::png ? QStringLiteral("PageImageFormat.png")
                                          : QStringLiteral("PageImageFormat.jpg");
}

QString fileExtension(PageImageFormat format)
{
    return format == PageImageFormat::png ? QStringLiteral("png") : QStringLiteral("jpg");
}

QByteArray encodeImage(const QImage &image, const char *format, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default. Other values are clamped to 0..100, so 150
    // becomes 100.
    if (quality >= 0)
        writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image))
        throw std::runtime_error(std::string(format) + " encoding failed: "
                                 + writer.errorString().toStdString());
    return out;
}

QByteArray _encodeBgra(const _EncodeArgs &args)
{
    if (args.width <= 0 || args.height <= 0
        || args.pixels.size() < qsizetype(args.width) * args.height * 4)
        throw std::invalid_argument("_encodeBgra: pixel buffer does not match the size");
    // Wraps the pixels without copying them.
    const QImage image(reinterpret_cast<const uchar *>(args.pixels.constData()), args.width,
                       args.height, qsizetype(args.width) * 4, QImage::Format_ARGB32);
    return encodeImage(image, args.format == PageImageFormat::png ? "png" : "jpeg",
                       args.format == PageImageFormat::jpg ? args.jpgQuality : -1);
}

namespace {

int roundClamped(double value, int limit)
{
    // Halves away from zero; the clamp also catches values beyond long's range.
    const double rounded = std::round(value);
    // Values below 1, including zero and negatives, become 1, so no side is ever empty.
    return int(std::clamp(rounded, 1.0, double(limit)));
}

// Renders one page into a new BGRA array of width x height pixels. A render
// that fails or cannot be allocated is the document's fault: unreadable.
QByteArray renderPixels(const EngineDocument &doc, const PdfSource &source, int index, int width,
                        int height, pdf::RenderCookie *cookie)
{
    return _blaming(source, [&] {
        // The render writes straight into this array at four bytes per pixel, with no row padding.
        QByteArray pixels(qsizetype(width) * height * 4, Qt::Uninitialized);
        doc.renderPage(index, width, height, reinterpret_cast<unsigned char *>(pixels.data()),
                       qsizetype(width) * 4, cookie);
        return pixels;
    });
}

} // namespace

qint64 _jpegSizeFloor(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Counts 8 x 8 luma blocks and two channels of 16 x 16 chroma blocks, at 6 and 4 bits each.
    // For 100 x 100 that is 13 x 13 = 169 luma and 2 x 7 x 7 = 98 chroma blocks, or 1406 bits,
    // which is 176 bytes plus 4, giving 180.
    const qint64 lumaBlocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    const qint64 chromaBlocks = 2 * qint64((width + 15) / 16) * ((height + 15) / 16);
    const qint64 bits = 6 * lumaBlocks + 4 * chromaBlocks;
    return (bits + 7) / 8 + 4; // and the start and end markers
}

QSize _renderedPixelSize(const PageSize &size, double scale)
{
    const double longest = std::max(size.width, size.height) * scale;
    // Only the longest side is checked against the cap, but the scale is reduced for both sides,
    // so the aspect ratio is kept. A page whose longest side would be twice the cap renders at
    // half the requested scale.
    const double effective = longest > kMaxPageImageSide ? scale * kMaxPageImageSide / longest : scale;
    return QSize(roundClamped(size.width * effective, 20000), roundClamped(size.height * effective, 20000));
}

QByteArray _renderPageImage(const EngineDocument &doc, const PdfSource &source, int page, const PageSize &size,
                            PageImageFormat format, double scale, int jpgQuality)
{
    const QSize pixels = _renderedPixelSize(size, scale);
    _EncodeArgs args;
    args.width = pixels.width();
    args.height = pixels.height();
    args.format = format;
    args.jpgQuality = jpgQuality;
    // Pages are 1-based here and 0-based in the engine.
    args.pixels = renderPixels(doc, source, page - 1, args.width, args.height, nullptr);
    return _encodeBgra(args);
}

RenderedPage renderPageBgra(EngineContext &context, const PdfSource &source, int page,
                            double scale, pdf::RenderCookie *cookie)
{
    checkScale(scale);
    const EngineDocument doc = _open(context, source);
    // The page is checked against the count before its size is read, so an out-of-range page fails
    // before any rendering.
    checkPage(page, _blaming(source, [&] { return doc.pageCount(); }));
    const QSizeF size = _blaming(source, [&] { return doc.pageSize(page - 1); });
    RenderedPage result;
    result.widthPt = size.width();
    result.heightPt = size.height();
    // Raw renders are clamped to 12000 pixels a side and, unlike encoded images, are not scaled
    // down to fit.
    result.widthPx = roundClamped(size.width() * scale, 12000);
    result.heightPx = roundClamped(size.height() * scale, 12000);
    result.pixels = renderPixels(doc, source, page - 1, result.widthPx, result.heightPx, cookie);
    return result;
}

QList<QByteArray> renderPdfPages(EngineContext &context, const PdfSource &source,
                                 const QList<int> &pages, PageImageFormat format, double scale,
                                 const RenderPagesOptions &options)
{
    checkScale(scale);
    const std::vector<PageSize> sizes = readPageSizes(context, source);
    const int count = int(sizes.size());
    // Every page is checked before any work starts, so a bad entry in the list fails without
    // partial output.
    for (const int page : pages)
        checkPage(page, count);
    const int quality = options.jpgQuality;
    // A cancel, by either means, is asked between pages and gives the pages done so far.
    const auto stop = [&options] {
        return (options.isCancelled && options.isCancelled()) || (options.cookie && options.cookie->isCancelled());
    };
    QList<QByteArray> images;
    images.reserve(pages.size());
    // Each page worker opens the document once and renders and encodes its
    // pages with it; the pages come back here in their order.
    forPagesInOrder(
        std::vector<int>(pages.begin(), pages.end()), sizes, scale,
        [&source] { return _open(EngineContext::forThisThread(), source); },
        [&source, &sizes, format, scale, quality](const EngineDocument &doc, int page) {
            return _renderPageImage(doc, source, page, sizes[size_t(page - 1)], format, scale, quality);
        },
        [&](int index, int page, QByteArray image) {
            const PageSize &size = sizes[size_t(page - 1)];
            // Reports pages whose longest side was reduced to fit the cap.
            if (options.onCapped && std::max(size.width, size.height) * scale > kMaxPageImageSide)
                options.onCapped(index, page);
            // With onImage, the caller takes each image and the returned list stays empty.
            if (options.onImage)
                options.onImage(index, page, std::move(image));
            else
                images.append(std::move(image));
            if (options.onProgress)
                options.onProgress(index + 1, int(pages.size()));
        },
        stop);
    return images;
}

WorkerFuture<RenderedPage> renderPageBgra(const PdfSource &source, int page, double scale)
{
    // Runs on the shared PDF worker with its context; source, page and scale are copied into the
    // job.
    return pdf::PdfWorker::instance().submit([source, page, scale](EngineContext &context) {
        return renderPageBgra(context, source, page, scale);
    });
}

WorkerFuture<QList<QByteArray>> renderPdfPages(const PdfSource &source, const QList<int> &pages,
                                          PageImageFormat format, double scale,
                                          const RenderPagesOptions &options)
{
    // Copies source, pages, format, scale and options into the job.
    return pdf::runWithOwnContext([=](EngineContext &context) {
        return renderPdfPages(context, source, pages, format, scale, options);
    });
}

} // namespace zuvo
