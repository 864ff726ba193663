#pragma once

#include "concurrency/workerfuture.h"
#include "pagerendering.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

namespace zuvo {

// Draws over a rendered page, in page pixels with the origin at the page's
// top-left corner, given the canvas and the page's full pixel size (also when
// the composite is cropped). Called exactly once per composite, synchronously,
// on the thread that runs the composite: for the QFuture forms here and for
// every page operation built on them that is a worker thread, several pages
// at a time. A painter must therefore be reentrant: a pure function of its
// arguments and of what it captured by value, touching no interface object.
using CanvasPainter = std::function<void(QPainter &canvas, QSizeF pageSize)>;

// The request a JPEG encoder gets (a copy; it shares nothing).
struct _JpegArgs {
    QByteArray pixels; // RGBA, 4 bytes a pixel, rows top first, 4 x width bytes each
    int width = 0;
    int height = 0;
    int quality = 90;
};

// Encodes the RGBA pixels as a JPEG at the given quality. Any thread. Throws
// std::invalid_argument when the buffer does not match the size and
// std::runtime_error when encoding fails.
QByteArray _encodeJpeg(const _JpegArgs &args);

// An image over BGRA pixels (as RenderedPage.pixels); it shares the array
// rather than copying it. Throws std::invalid_argument when the buffer does
// not match the size.
QImage _imageFromBgra(const QByteArray &pixels, int width, int height);

// The page with the painter's drawing over it, as a JPEG at `quality`. The
// output shows `crop` (page pixels, left/top/right/bottom) at one pixel per
// page pixel, or the whole page; each side is rounded and kept within
// 1..20000 pixels. Runs wholly on the calling thread (any thread). Throws
// std::runtime_error "Could not read the composed page" when the composite
// cannot be allocated, std::invalid_argument for a page whose pixels do not
// match its size; an exception from the painter or the encoder passes through.
QByteArray compositeWithPainter(const RenderedPage &page, const CanvasPainter &painter, int quality,
                                std::optional<QRectF> crop = std::nullopt);

// The same on a background worker, for callers on the interface thread (the
// live preview).
WorkerFuture<QByteArray> compositeWithPainterInBackground(RenderedPage page, CanvasPainter painter,
                                                     int quality,
                                                     std::optional<QRectF> crop = std::nullopt);

// decodeImage (core/imagecodec.h) at full size, for callers that want an
// exception: the first frame of an encoded picture (PNG, JPEG, WebP, ...),
// upright, premultiplied ARGB. Any thread. Throws std::runtime_error with the
// decoder's reason for bytes decodeImage refuses.
QImage decodeUiImage(const QByteArray &encoded);

} // namespace zuvo
