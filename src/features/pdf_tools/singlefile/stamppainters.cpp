/*
 * Draws the stamping tools' marks on a page canvas: shifted page numbers, the darkened margins of
 * a crop preview, wrapped header and footer lines, and an in-place grey conversion of an image
 * canvas. Header and footer both go through drawLine, which fills the placeholders, lays the text
 * out at 88 % of the width and centres it. The painters capture their options by value and keep no
 * shared state.
 */
#include "stamppainters.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zuvo {

namespace {

QFont lineFont(const QPainter &canvas, double pixelSize)
{
    QFont font = canvas.font();
    // Clamping to 1..100000 before rounding keeps the int conversion in range and the pixel size
    // at least 1.
    font.setPixelSize(std::max(1, int(std::lround(std::clamp(pixelSize, 1.0, 100000.0)))));
    return font;
}

// Lays `text` out at most `width` wide, breaking inside a word that is
// longer than a line. Answers the laid-out height and width.
QSizeF layOut(QTextLayout &layout, double width)
{
    QTextOption option(Qt::AlignLeft);
    // Breaks inside a word longer than the line instead of letting it run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    int lines = 0;
    // Every line gets the full width and sits below the previous one; y ends as the total height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // Several lines report the full width, because lines are laid out left-aligned inside it; a
    // single line reports its own width, e.g. 120 within 500 gives 120.
    return {lines > 1 ? width : std::min(widest, width), y};
}

void drawLine(QPainter &canvas, QSizeF size, const QString &text, double sizeFraction, bool footer,
              int page, int pageCount)
{
    // Blank or whitespace-only text draws nothing, checked before the placeholders are filled.
    if (text.trimmed().isEmpty())
        return;
    const double width = size.width();
    const double height = size.height();
    // Font pixel size is the fraction times the page height, e.g. 0.02 × 800 = 16 px.
    QTextLayout layout(fillPagePlaceholders(text, page, pageCount), lineFont(canvas, sizeFraction * height),
                       canvas.device());
    const QSizeF laidOut = layOut(layout, 0.88 * width);
    // A footer that wraps grows upwards rather than off the page.
    const double top = footer ? std::min(0.945 * height, 0.985 * height - laidOut.height()) : 0.03 * height;
    // save/restore keeps the pen change from reaching later drawing on the same canvas.
    canvas.save();
    canvas.setPen(QColor(0xFF333333u));
    // Centred on the page width; a wrapped text leaves 6 % of the width on each side.
    layout.draw(&canvas, QPointF((width - laidOut.width()) / 2, top));
    canvas.restore();
}

// The weights add up to 100, so white stays 255 and the result never exceeds the largest channel.
inline uchar grey(int r, int g, int b) { return uchar((30 * r + 59 * g + 11 * b) / 100); }

} // namespace

QString pageNumberText(NumberStyle style, int start, int page, int pageCount, const QString &pageWord)
{
    // Both the number and the total move by start − 1: page 3 of 10 from 5 gives 7 of 14.
    return formatPageNumber(page + start - 1, pageCount + start - 1, style, pageWord);
}

StampPainter pageNumberPainter(NumberPosition position, NumberStyle style, double sizeFraction,
                               int start, const QString &pageWord)
{
    // The captures are copies, so the painter keeps working after the tool's options change.
    return [=](QPainter &canvas, QSizeF size, int page, int pageCount) {
        const QString text = pageNumberText(style, start, page, pageCount, pageWord);
        paintPageNumber(canvas, size, position, text, sizeFraction);
    };
}

void paintCropPreview(QPainter &canvas, QSizeF size, double left, double top, double right, double bottom)
{
    const double w = size.width();
    const double h = size.height();
    const double topEdge = top * h;
    // Bottom is measured up from the page's bottom: bottom 0.1 on h 1000 puts the edge at 900.
    const double bottomEdge = (1 - bottom) * h;
    const QColor shade = QColor::fromRgba(0xAA000000u);
    canvas.save();
    canvas.fillRect(QRectF(0, 0, w, topEdge), shade);
    canvas.fillRect(QRectF(0, bottomEdge, w, h - bottomEdge), shade);
    // The side strips cover only the band between the top and bottom edges, so the translucent
    // shade never overlaps and darkens the corners twice.
    canvas.fillRect(QRectF(0, topEdge, left * w, bottomEdge - topEdge), shade);
    canvas.fillRect(QRectF((1 - right) * w, topEdge, right * w, bottomEdge - topEdge), shade);
    QPen outline(QColor(0xFFE5202Au));
    outline.setWidthF(2);
    canvas.setPen(outline);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(QPointF(left * w, topEdge), QPointF((1 - right) * w, bottomEdge)));
    canvas.restore();
}

QString fillPagePlaceholders(const QString &text, int page, int pageCount)
{
    QString filled = text;
    filled.replace(QStringLiteral("[n]"), QString::number(page));
    filled.replace(QStringLiteral("[total]"), QString::number(pageCount));
    return filled;
}

void paintHeaderFooter(QPainter &canvas, QSizeF size, const QString &header, const QString &footer,
                       double sizeFraction, int page, int pageCount)
{
    drawLine(canvas, size, header, sizeFraction, false, page, pageCount);
    drawLine(canvas, size, footer, sizeFraction, true, page, pageCount);
}

void paintGrayscale(QPainter &canvas, QSizeF)
{
    QPaintDevice *device = canvas.device();
    // Only a QImage canvas can be rewritten in place; any other device is left untouched.
    if (!device || device->devType() != QInternal::Image)
        return;
    QImage &image = *static_cast<QImage *>(device);
    const int width = image.width();
    switch (image.format()) {
    // These formats hold R, G, B, A bytes in that order; the alpha byte p[3] is left as is, and
    // the grey of premultiplied values cannot exceed alpha.
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        for (int y = 0; y < image.height(); ++y) {
            uchar *p = image.scanLine(y);
            for (int x = 0; x < width; ++x, p += 4)
                p[0] = p[1] = p[2] = grey(p[0], p[1], p[2]);
        }
        return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < image.height(); ++y) {
            // Each pixel is one QRgb word; qRgba rebuilds it with the original alpha.
            auto *p = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int g = grey(qRed(p[x]), qGreen(p[x]), qBlue(p[x]));
                p[x] = qRgba(g, g, g, qAlpha(p[x]));
            }
        }
        return;
    default: // slow, but right for any other pixel layout
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor c = image.pixelColor(x, y);
                const int g = grey(c.red(), c.green(), c.blue());
                image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
            }
        }
    }
}

} // namespace zuvo
