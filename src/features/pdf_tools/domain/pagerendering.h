#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QImage;

namespace zuvo::pdf {
class EngineContext;
class EngineDocument;
class RenderCookie;
}

namespace zuvo {

// One rendered page: BGRA pixels, top row first, rows 4 x widthPx bytes,
// opaque white where the page has nothing. The pixels belong to the holder.
struct RenderedPage {
    QByteArray pixels;
    int widthPx = 0;
    int heightPx = 0;
    double widthPt = 0;  // as displayed (after the page's rotation)
    double heightPt = 0;
};

enum class PageImageFormat { png, jpg };

// "PageImageFormat.png" / "PageImageFormat.jpg"
QString toString(PageImageFormat format);
// The file extension the format stands for: "png" / "jpg".
QString fileExtension(PageImageFormat format);

// The request a page-encoding worker gets (a copy; it shares nothing).
struct _EncodeArgs {
    QByteArray pixels; // BGRA, rows 4 x width bytes
    int width = 0;
    int height = 0;
    PageImageFormat format = PageImageFormat::png;
    int jpgQuality = 90;
};

// Encodes an image with Qt's writer ("png" or "jpeg"; quality for JPEG only,
// -1 for the default). Any thread. Throws std::runtime_error when it fails.
QByteArray encodeImage(const QImage &image, const char *format, int quality = -1);

// Encodes BGRA pixels as PNG (8 bits a channel with alpha) or JPEG at the
// given quality. Any thread. Throws std::runtime_error when encoding fails.
QByteArray _encodeBgra(const _EncodeArgs &args);

// Renders page `page` (1-based) at `scale` pixels per point, each side
// clamped to 1..12000 pixels. Throws std::out_of_range "Page N outside 1..M",
// std::invalid_argument for a scale that is not a positive number, and
// PdfToolException (open failures; unreadable when the render fails or
// cannot be allocated), pdf::EngineError(Cancelled) when `cookie` (borrowed,
// may be null) is cancelled during the render.
RenderedPage renderPageBgra(pdf::EngineContext &context, const PdfSource &source, int page,
                            double scale, pdf::RenderCookie *cookie = nullptr);

// The longest side of a page image renderPdfPages makes, in pixels: a
// larger page is drawn smaller, so one page never takes more memory than this.
inline constexpr int kMaxPageImageSide = 8000;

struct PageSize;

// The fewest bytes a JPEG of width x height pixels from _encodeBgra can
// take, whatever the pixels and the quality: its baseline 4:2:0 scan with the
// standard Huffman tables spends at least a DC code and an end-of-block code
// on every 8 x 8 block (6 bits in luma, 4 in chroma). Lets a caller that only
// wants a picture under some size skip the render. Pure.
qint64 _jpegSizeFloor(int width, int height);

// The pixels renderPdfPages draws a page of `size` at `scale` with: the
// longest side capped at kMaxPageImageSide, each side within 1..20000. Pure.
QSize _renderedPixelSize(const PageSize &size, double scale);

// Renders page `page` (1-based, checked by the caller) of `doc`, open from
// `source` on this thread, at _renderedPixelSize(size, scale) and encodes it:
// one page of renderPdfPages. Throws as renderPdfPages.
QByteArray _renderPageImage(const pdf::EngineDocument &doc, const PdfSource &source, int page,
                            const PageSize &size, PageImageFormat format, double scale, int jpgQuality);

struct RenderPagesOptions {
    std::function<bool()> isCancelled;          // asked before each page
    int jpgQuality = 90;                        // JPEG only
    std::function<void(int, int)> onProgress;   // (pages done, entries in pages)
    // Borrowed, may be null: cancelling it stops the page being drawn with
    // pdf::EngineError(Cancelled); isCancelled is asked between pages only.
    pdf::RenderCookie *cookie = nullptr;
    // When given, each image is handed here as soon as it is made, in the
    // order of `pages` (index in `pages`, page, image), and none is kept:
    // the result is empty, so a long export holds one page's images at a time.
    std::function<void(int, int, QByteArray)> onImage;
    // (index in pages, page) for a page drawn smaller than the scale asks,
    // its longest side held at kMaxPageImageSide; called before its image.
    std::function<void(int, int)> onCapped;
};

// Renders each entry of `pages` (1-based, repeats and any order allowed) and
// encodes it; the longest side is capped at kMaxPageImageSide pixels and
// each side at 20000. Returns the images done, in the order of `pages`: fewer than asked
// when cancelled (none when `onImage` takes them). Pages are rendered and encoded on the page workers, a few
// in flight at a time. The callbacks run on the calling thread. Throws as renderPageBgra; an
// exception from a callback or the encoder passes through.
QList<QByteArray> renderPdfPages(pdf::EngineContext &context, const PdfSource &source,
                                 const QList<int> &pages, PageImageFormat format, double scale,
                                 const RenderPagesOptions &options = {});

// The same on the PDF worker (one job, in order with the viewer's jobs).
WorkerFuture<RenderedPage> renderPageBgra(const PdfSource &source, int page, double scale);

// The same on a background thread of its own with its own engine context, so
// long exports never hold up the viewer. Callbacks run on that thread.
WorkerFuture<QList<QByteArray>> renderPdfPages(const PdfSource &source, const QList<int> &pages,
                                          PageImageFormat format, double scale,
                                          const RenderPagesOptions &options = {});

} // namespace zuvo
