/*
 * Produces JPEGs of rendered pages with caller-supplied drawing on top, optionally cropped, either
 * on the calling thread or on the codec worker pool. The page's BGRA bytes are wrapped as an image
 * and drawn onto a white canvas whose pixels are the very buffer handed to the JPEG encoder, and
 * that buffer is then encoded. An exception-throwing wrapper around the shared image decoder is
 * also provided.
 */
#include "pagecompositor.h"

#include "pagerendering.h"

#include "pictures/imagecodec.h"
#include "concurrency/workerpool.h"

#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are QImage::Format_ARGB32 only on little-endian");

namespace zuvo {

namespace {

constexpr int kMaxSide = 20000;

int roundedSide(double value)
{
    if (!std::isfinite(value))
        return 1;
    // Non-finite sides become 1. Otherwise 0.4 gives 1, 1234.5 gives 1235, and anything above
    // 20000 gives 20000.
    return int(std::clamp(std::round(value), 1.0, double(kMaxSide))); // halves away from zero
}

[[noreturn]] void unreadableComposite()
{
    throw std::runtime_error("Could not read the composed page");
}

} // namespace

QByteArray _encodeJpeg(const _JpegArgs &args)
{
    if (args.width <= 0 || args.height <= 0
        || args.pixels.size() < qsizetype(args.width) * args.height * 4)
        throw std::invalid_argument("_encodeJpeg: pixel buffer does not match the size");
    const QImage image(reinterpret_cast<const uchar *>(args.pixels.constData()), args.width,
                       args.height, qsizetype(args.width) * 4, QImage::Format_RGBA8888);
    return encodeImage(image, "jpeg", args.quality);
}

QImage _imageFromBgra(const QByteArray &pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4)
        throw std::invalid_argument("_imageFromBgra: pixel buffer does not match the size");
    // The image keeps a reference to the array, so the caller's may go first.
    auto *owner = new QByteArray(pixels);
    // The engine renders premultiplied; pages on white are opaque anyway.
    return QImage(reinterpret_cast<const uchar *>(owner->constData()), width, height,
                  qsizetype(width) * 4, QImage::Format_ARGB32_Premultiplied,
                  [](void *info) { delete static_cast<QByteArray *>(info); }, owner);
}

QByteArray compositeWithPainter(const RenderedPage &page, const CanvasPainter &painter, int quality,
                                std::optional<QRectF> crop)
{
    const QSizeF size(page.widthPx, page.heightPx);
    // Without a crop, the whole page is shown at the page's pixel size.
    const QRectF visible = crop.value_or(QRectF(QPointF(0, 0), size));
    _JpegArgs args;
    args.width = roundedSide(visible.width());
    args.height = roundedSide(visible.height());
    args.quality = quality;
    {
        const QImage pageImage = _imageFromBgra(page.pixels, page.widthPx, page.heightPx);
        try {
            args.pixels = QByteArray(qsizetype(args.width) * args.height * 4, Qt::Uninitialized);
        } catch (const std::bad_alloc &) {
            unreadableComposite();
        }
        // Drawn straight into the bytes the encoder gets: no read-back copy.
        QImage composite(reinterpret_cast<uchar *>(args.pixels.data()), args.width, args.height,
                         qsizetype(args.width) * 4, QImage::Format_RGBX8888);
        if (composite.isNull())
            unreadableComposite();
        // Beyond the page there is white paper, not black.
        composite.fill(Qt::white);
        QPainter canvas(&composite);
        if (!canvas.isActive())
            unreadableComposite();
        // Shifts page coordinates so the crop's top-left corner lands at the composite's origin;
        // with a crop at (100, 50), page pixel (100, 50) is drawn at (0, 0).
        canvas.translate(-visible.left(), -visible.top());
        canvas.drawImage(QPointF(0, 0), pageImage);
        // These hints are set after the page is drawn, so only the painter's drawing uses them.
        canvas.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                              | QPainter::SmoothPixmapTransform);
        if (painter)
            painter(canvas, size);
        canvas.end();
    }
    return _encodeJpeg(args);
}

WorkerFuture<QByteArray> compositeWithPainterInBackground(RenderedPage page, CanvasPainter painter,
                                                     int quality, std::optional<QRectF> crop)
{
    // The page and painter are moved into the job, which then owns them.
    return runInBackground(WorkerPool::codec(), [page = std::move(page),
                                                   painter = std::move(painter), quality, crop] {
        return compositeWithPainter(page, painter, quality, crop);
    });
}

QImage decodeUiImage(const QByteArray &encoded)
{
    QString whyNot;
    std::optional<QImage> image = decodeImage(encoded, ImageTarget::full(), &whyNot);
    // whyNot carries the decoder's reason into the message.
    if (!image)
        throw std::runtime_error("Could not decode the image: " + whyNot.toStdString());
    return *std::move(image);
}

} // namespace zuvo
