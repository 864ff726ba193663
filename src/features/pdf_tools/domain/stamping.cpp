/*
 * Stamps and crops PDF pages by turning them into pictures: each chosen page is rendered to a
 * bitmap, drawn over or cut down, encoded as JPEG and put back in place of the original page. The
 * page-number and watermark painters size their font as a fraction of the page height, measure the
 * text with that font, and place it with the pure geometry of _pageNumberOrigin and
 * _watermarkCentres. stampPages and cropPages share one pipeline: read the page sizes, then
 * forPagesInOrder with a render-and-composite worker per page and a collector that fills a map
 * keyed by page number, then a replace call that rebuilds the document from that map. The
 * future-returning overloads run the same work under a context of their own.
 */
#include "stamping.h"

#include "argumentchecks.h"
#include "documentaccess.h"
#include "pageassembly.h"
#include "pagecompositor.h"
#include "pagerendering.h"
#include "pageworkers.h"
#include "pdf/owncontextjobs.h"
#include "pdf/enginecontext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace zuvo {

using pdf::EngineContext;

namespace {

// Pixels per point for every crop render, the same as StampOptions' default scale.
constexpr double kScale = 2.2;
// JPEG quality of the cropped page pictures.
constexpr int kJpegQuality = 90;
// Rejects NaN, infinite and negative margins first, then any pair of opposite margins that
// together reach 0.9, so at least a tenth of the page stays in each direction; e.g. left 0.45 with
// right 0.45 throws, while 0.4 with 0.4 passes.
void checkMargins(double bottom, double left, double right, double top)
{
    for (const double margin : {bottom, left, right, top}) {
        if (!std::isfinite(margin) || margin < 0)
            throw std::invalid_argument("crop margins must be fractions of at least 0");
    }
    if (left + right >= 0.9 || top + bottom >= 0.9)
        throw std::out_of_range("Crop leaves no page");
}

// Starts from the painter's current font so its family carries over and changes only pixel size
// and weight; the size is clamped to 1..100000 before rounding, so a zero or negative requested
// size becomes 1 pixel.
QFont stampFont(const QPainter &canvas, double pixelSize, QFont::Weight weight)
{
    QFont font = canvas.font();
    font.setPixelSize(std::max(1, int(std::lround(std::clamp(pixelSize, 1.0, 100000.0)))));
    font.setWeight(weight);
    return font;
}

// Measures on the target device so the metrics match its resolution; with no flags a newline in
// the text counts as a line break and gives a taller box.
QSizeF textSize(const QFont &font, QPaintDevice *device, const QString &text)
{
    return QFontMetricsF(font, device).size(0, text);
}

} // namespace

// Both converters fall out of the switch for their last enumerator, so that enumerator's string
// also answers any value outside the enum.
QString toString(NumberStyle style)
{
    switch (style) {
    case NumberStyle::plain:
        return QStringLiteral("NumberStyle.plain");
    case NumberStyle::pageN:
        return QStringLiteral("NumberStyle.pageN");
    case NumberStyle::nOfTotal:
        break;
    }
    return QStringLiteral("NumberStyle.nOfTotal");
}

QString toString(NumberPosition position)
{
    switch (position) {
    case NumberPosition::topLeft:
        return QStringLiteral("NumberPosition.topLeft");
    case NumberPosition::topCenter:
        return QStringLiteral("NumberPosition.topCenter");
    case NumberPosition::topRight:
        return QStringLiteral("NumberPosition.topRight");
    case NumberPosition::bottomLeft:
        return QStringLiteral("NumberPosition.bottomLeft");
    case NumberPosition::bottomCenter:
        return QStringLiteral("NumberPosition.bottomCenter");
    case NumberPosition::bottomRight:
        break;
    }
    return QStringLiteral("NumberPosition.bottomRight");
}

// pageN joins prefix and number with one space (prefix "Page", number 3 gives "Page 3"); plain
// ignores prefix and total; nOfTotal and any unlisted value give "3 / 12".
QString formatPageNumber(int number, int total, NumberStyle style, const QString &prefix)
{
    switch (style) {
    case NumberStyle::plain:
        return QString::number(number);
    case NumberStyle::pageN:
        return prefix + QLatin1Char(' ') + QString::number(number);
    case NumberStyle::nOfTotal:
        break;
    }
    return QString::number(number) + QStringLiteral(" / ") + QString::number(total);
}

// Horizontal inset is 6% of the page width and vertical inset 4% of the page height. Example: page
// 1000x1400 px, text 100x30, bottomRight gives x = 1000 - 60 - 100 = 840 and y = 1400 - 56 - 30 =
// 1314.
QPointF _pageNumberOrigin(QSizeF page, NumberPosition position, QSizeF text)
{
    const double w = page.width();
    const double h = page.height();
    double x = 0;
    switch (position) {
    case NumberPosition::topLeft:
    case NumberPosition::bottomLeft:
        x = 0.06 * w;
        break;
    case NumberPosition::topCenter:
    case NumberPosition::bottomCenter:
        x = (w - text.width()) / 2;
        break;
    case NumberPosition::topRight:
    case NumberPosition::bottomRight:
        x = w - 0.06 * w - text.width();
        break;
    }
    // Only the three top positions go to the top; every other value is placed at the bottom.
    const bool top = position == NumberPosition::topLeft || position == NumberPosition::topCenter
                     || position == NumberPosition::topRight;
    const double y = top ? 0.04 * h : h - 0.04 * h - text.height();
    return {x, y};
}

// Rows and columns continue while the position is under the page size plus one step, so copies
// also sit on and past the right and bottom edges and appear cut off there. Example: page 600x800,
// text 200x50 gives rowStep 160 and columnStep 300; rows at y 0, 160, ..., 800; even rows at x 0,
// 300, 600 and odd rows at 150, 450, 750, 18 centres in all.
QList<QPointF> _watermarkCentres(QSizeF page, QSizeF text, bool tiled)
{
    if (!tiled)
        return {QPointF(page.width() / 2, page.height() / 2)};
    const double rowStep = 3.2 * text.height();
    const double columnStep = 1.5 * text.width();
    // A step of nothing would never leave the page.
    if (!(rowStep > 0 && columnStep > 0) || !std::isfinite(rowStep) || !std::isfinite(columnStep))
        return {};
    QList<QPointF> centres;
    for (int row = 0;; ++row) {
        const double y = row * rowStep;
        // Written as a negated comparison so a NaN page height also ends the loop.
        if (!(y < page.height() + rowStep))
            break;
        const double start = row % 2 == 1 ? columnStep / 2 : 0;
        for (int column = 0;; ++column) {
            const double x = start + column * columnStep;
            if (!(x < page.width() + columnStep))
                break;
            centres.append(QPointF(x, y));
        }
    }
    return centres;
}

// The text is drawn into a rect of exactly its measured size at the computed origin; save and
// restore leave the caller's font, pen and direction as they were, and the left-to-right direction
// keeps AlignLeft from being mirrored.
void paintPageNumber(QPainter &canvas, QSizeF size, NumberPosition position, const QString &text,
                     double sizeFraction)
{
    const QFont font = stampFont(canvas, sizeFraction * size.height(), QFont::Medium);
    const QSizeF measured = textSize(font, canvas.device(), text);
    canvas.save();
    canvas.setLayoutDirection(Qt::LeftToRight);
    canvas.setFont(font);
    canvas.setPen(QColor(0x22, 0x22, 0x22));
    canvas.drawText(QRectF(_pageNumberOrigin(size, position, measured), measured),
                    Qt::AlignLeft | Qt::AlignTop, text);
    canvas.restore();
}

// A NaN opacity draws fully opaque. The box is centred on the origin, so each copy is translated
// to its centre and, when diagonal, rotated about it; the inner save and restore undo that
// transform before the next copy. -30 degrees in Qt's y-down coordinates turns the text
// counter-clockwise on screen.
void paintWatermark(QPainter &canvas, QSizeF size, bool diagonal, const QString &text, bool tiled,
                    double opacity, double sizeFraction)
{
    if (text.trimmed().isEmpty())
        return;
    QColor colour(0x44, 0x44, 0x44);
    colour.setAlphaF(std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.02, 1.0));
    const QFont font = stampFont(canvas, sizeFraction * size.height(), QFont::ExtraBold);
    const QSizeF measured = textSize(font, canvas.device(), text);
    const QRectF box(QPointF(-measured.width() / 2, -measured.height() / 2), measured);
    canvas.save();
    canvas.setLayoutDirection(Qt::LeftToRight);
    canvas.setFont(font);
    canvas.setPen(colour);
    for (const QPointF &centre : _watermarkCentres(size, measured, tiled)) {
        canvas.save();
        canvas.translate(centre);
        if (diagonal)
            canvas.rotate(-30);
        canvas.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        canvas.restore();
    }
    canvas.restore();
}

// Page numbers in options.pages outside 1..total never match and are dropped. Only reading the
// sizes and the final rebuild use the caller's context; each worker renders with
// EngineContext::forThisThread. The collector stores each JPEG under its page number and reports
// progress as (index + 1, number of chosen pages).
QByteArray stampPages(EngineContext &context, const PdfSource &source, const StampPainter &painter,
                      const StampOptions &options)
{
    checkScale(options.scale);
    const std::vector<PageSize> sizes = readPageSizes(context, source);
    const int total = int(sizes.size());
    std::vector<int> chosen;
    for (int page = 1; page <= total; ++page) {
        if (!options.pages || options.pages->count(page))
            chosen.push_back(page);
    }

    const double scale = options.scale;
    std::map<int, QByteArray> images;
    forPagesInOrder(
        chosen, sizes, scale,
        [&source, &painter, scale, total, quality = options.jpegQuality](int page) {
            const RenderedPage rendered =
                renderPageBgra(EngineContext::forThisThread(), source, page, scale);
            return compositeWithPainter(
                rendered,
                [&](QPainter &canvas, QSizeF size) {
                    // Without a painter the page is still rendered and re-encoded, so it comes
                    // back as a JPEG picture.
                    if (painter)
                        painter(canvas, size, page, total);
                },
                quality);
        },
        [&](int index, int page, QByteArray jpeg) {
            images.emplace(page, std::move(jpeg));
            if (options.onProgress)
                options.onProgress(index + 1, int(chosen.size()));
        });
    return replacePagesWithImages(context, source, images);
}

// Every page 1..count is cropped. The kept rect is in pixels of the render and the new page size
// in points shrinks by the same fractions. Example: 600x800 pt page, left 0.1, right 0.1, top
// 0.05, bottom 0.15 renders at 1320x1760 px, keeps (132, 88) to (1188, 1496), and becomes a
// 480x640 pt page. Progress reports the page number, which equals index + 1 here because every
// page is in the list.
QByteArray cropPages(EngineContext &context, const PdfSource &source,
                     const StampProgress &onProgress, double bottom, double left, double right,
                     double top)
{
    checkMargins(bottom, left, right, top);
    const std::vector<PageSize> sizes = readPageSizes(context, source);
    const int count = int(sizes.size());
    std::vector<int> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pages[size_t(i)] = i + 1;

    std::map<int, SizedPageImage> images;
    forPagesInOrder(
        pages, sizes, kScale,
        [&source, bottom, left, right, top](int page) {
            const RenderedPage rendered =
                renderPageBgra(EngineContext::forThisThread(), source, page, kScale);
            const double w = rendered.widthPx;
            const double h = rendered.heightPx;
            const QRectF kept(QPointF(w * left, h * top), QPointF(w * (1 - right), h * (1 - bottom)));
            SizedPageImage image;
            // No painter; the fourth argument limits the picture to the kept rect.
            image.jpeg = compositeWithPainter(rendered, {}, kJpegQuality, kept);
            image.width = rendered.widthPt * (1 - left - right);
            image.height = rendered.heightPt * (1 - top - bottom);
            return image;
        },
        [&](int, int page, SizedPageImage image) {
            images.emplace(page, std::move(image));
            if (onProgress)
                onProgress(page, count);
        });
    return replacePagesWithSizedImages(context, source, images);
}

// Source is copied and painter and options are moved into the closure, so the background job owns
// everything it uses.
WorkerFuture<QByteArray> stampPages(const PdfSource &source, StampPainter painter, StampOptions options)
{
    return pdf::runWithOwnContext(
        [source, painter = std::move(painter), options = std::move(options)](EngineContext &context) {
            return stampPages(context, source, painter, options);
        });
}

WorkerFuture<QByteArray> cropPages(const PdfSource &source, StampProgress onProgress, double bottom,
                              double left, double right, double top)
{
    // Margins are checked on the calling thread so bad margins give an already failed future
    // without starting a job; the job's cropPages checks them again.
    try {
        checkMargins(bottom, left, right, top);
    } catch (...) {
        return failedFuture();
    }
    return pdf::runWithOwnContext([=, onProgress = std::move(onProgress)](EngineContext &context) {
        return cropPages(context, source, onProgress, bottom, left, right, top);
    });
}

} // namespace zuvo
