#pragma once

#include "concurrency/workerfuture.h"
#include "pdfsource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <set>

class QPainter;

namespace zuvo::pdf {
class EngineContext;
}

namespace zuvo {

// How a page number reads.
enum class NumberStyle { plain, pageN, nOfTotal };
// Where a page number stands.
enum class NumberPosition { topLeft, topCenter, topRight, bottomLeft, bottomCenter, bottomRight };

// "NumberStyle.plain", "NumberPosition.bottomRight", ...
QString toString(NumberStyle style);
QString toString(NumberPosition position);

// Draws over one page being stamped, like CanvasPainter, also given the page
// number (1-based) and the document's page count. Pages are stamped on
// worker threads, several at a time and in no fixed order, so a painter must
// be reentrant: a pure function of its arguments and of what it captured by
// value, touching no interface object.
using StampPainter =
    std::function<void(QPainter &canvas, QSizeF pageSize, int page, int pageCount)>;

// (pages done, pages to do), called after each page on the calling thread.
using StampProgress = std::function<void(int, int)>;

struct StampOptions {
    StampProgress onProgress;
    std::optional<std::set<int>> pages; // 1-based; none = every page; others are ignored
    double scale = 2.2;                 // pixels per point
    int jpegQuality = 90;               // of the page pictures
};

// "3", "Page 3" or "3 / 12".
QString formatPageNumber(int number, int total, NumberStyle style, const QString &prefix);

// Where a page number's top-left corner goes on a page of `page` pixels when
// its text measures `text`.
QPointF _pageNumberOrigin(QSizeF page, NumberPosition position, QSizeF text);

// The centres of the watermark copies on a page of `page` pixels for a text
// measuring `text`: the page centre, or rows every 3.2 text heights and
// columns every 1.5 text widths (odd rows shifted by half a column) that
// cover the page. Tiling a text without width or height gives no copies.
QList<QPointF> _watermarkCentres(QSizeF page, QSizeF text, bool tiled);

// Draws `text` in dark grey, medium weight, at `sizeFraction` of the page
// height, at the corner or edge centre `position` names.
void paintPageNumber(QPainter &canvas, QSizeF size, NumberPosition position, const QString &text,
                     double sizeFraction);

// Draws `text` in grey at `opacity` (kept within 0.02..1), extra bold, at
// `sizeFraction` of the page height, centred on the page or tiled over it,
// turned 30 degrees counter-clockwise when `diagonal`. Nothing for blank text.
void paintWatermark(QPainter &canvas, QSizeF size, bool diagonal, const QString &text, bool tiled,
                    double opacity, double sizeFraction);

// Renders each chosen page at options.scale, lets the painter draw over it,
// and replaces it with that picture (JPEG options.jpegQuality) at its own displayed
// size; other pages are copied unchanged. No chosen page: the input bytes
// themselves. Pages are rendered and painted on workers with their own
// engine contexts; progress comes in page order. Throws PdfToolException for
// a document that cannot be used or a page that cannot be rendered,
// std::invalid_argument for a scale that is not a positive number,
// std::runtime_error when a composite cannot be allocated; an exception from
// the painter or the progress callback passes through. Nothing is left
// running when it returns or throws.
QByteArray stampPages(pdf::EngineContext &context, const PdfSource &source,
                      const StampPainter &painter, const StampOptions &options = {});

// Cuts the margins (fractions of the displayed page height or width) off
// every page: each becomes the picture (scale 2.2, JPEG quality 90) of the
// rest, at that smaller size. `onProgress` gets (page, page count) after each
// page. Throws std::out_of_range "Crop leaves no page" when left + right or
// top + bottom is 0.9 or more, std::invalid_argument for a margin that is
// negative or not a number (both before the document is opened); otherwise
// as stampPages.
QByteArray cropPages(pdf::EngineContext &context, const PdfSource &source,
                     const StampProgress &onProgress, double bottom, double left, double right,
                     double top);

// The same on a background thread with its own engine context, so that long
// runs never hold up the viewer. The progress callback runs on that thread.
WorkerFuture<QByteArray> stampPages(const PdfSource &source, StampPainter painter,
                               StampOptions options = {});
WorkerFuture<QByteArray> cropPages(const PdfSource &source, StampProgress onProgress, double bottom,
                              double left, double right, double top);

} // namespace zuvo
