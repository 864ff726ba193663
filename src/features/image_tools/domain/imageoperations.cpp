/*
 * Implements the geometric pixel operations of the image tools and the decode entry points. Each
 * operation brings its input to premultiplied ARGB, then either lets QImage do the work (scaled,
 * copy, transformed) or paints onto a fresh transparent canvas from _draw. checked turns a null
 * result, meaning a failed allocation, into std::runtime_error. Decoding goes through decodeImage
 * with a cap on the longest side, on the codec pool for decodeToUi.
 */
#include "imageoperations.h"

#include "pictures/imagecodec.h"
#include "concurrency/workerpool.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zuvo {

namespace {

int rounded(double v)
{
    return int(std::lround(v)); // halves away from zero
}

QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage checked(QImage image)
{
    if (image.isNull())
        throw std::runtime_error("Could not allocate the image");
    return image;
}

} // namespace

std::optional<QImage> _decodePixels(const DecodeRequest &request, ImageRefusal *refusal)
{
    QString whyNot;
    std::optional<QImage> image =
        decodeImage(request.bytes, ImageTarget::longestSide(request.maxSide), &whyNot, refusal);
    if (!image)
        qInfo("picture not decoded: %s", qPrintable(whyNot));
    return image;
}

WorkerFuture<std::optional<QImage>> decodeToUi(QByteArray bytes)
{
    return runInBackground(WorkerPool::codec(), [request = DecodeRequest{std::move(bytes)}] {
        return _decodePixels(request);
    });
}

QImage downscale(const QImage &image)
{
    const double longer = std::max(image.width(), image.height());
    if (longer <= kPreviewMaxSide)
        return image;
    // For example, 4400 x 3300 has a longer side of 4400 and becomes 1100 x 825.
    return resizeTo(image, rounded(image.width() * kPreviewMaxSide / longer),
                    rounded(image.height() * kPreviewMaxSide / longer));
}

QImage resizeTo(const QImage &image, int width, int height)
{
    width = std::clamp(width, 1, kResizeMaxSide);
    height = std::clamp(height, 1, kResizeMaxSide);
    // Qt's smooth scaling averages every source pixel when it shrinks, where a
    // drawn image would only sample a few.
    return checked(premultiplied(image).scaled(width, height, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation));
}

QImage cropMargins(const QImage &image, double bottom, double left, double right, double top)
{
    const int w = image.width();
    const int h = image.height();
    const int x = rounded(left * w);
    const int y = rounded(top * h);
    // For example, W = 1000 with left 0.1 and right 0.2 gives x = 100 and width 1000 - 100 - 200 =
    // 700. Margins that add up past the whole width still leave 1 pixel.
    const int width = std::max(w - x - rounded(w * right), 1);
    const int height = std::max(h - y - rounded(h * bottom), 1);
    // One pixel per pixel: a copy, transparent where it reaches past the source.
    return checked(premultiplied(image).copy(x, y, width, height));
}

CropMargins ratioMargins(int width, int height, double a, double b)
{
    if (!(a > 0) || !(b > 0) || width <= 0 || height <= 0)
        return {};
    // ratio is the crop's width over its height. For a portrait image a and b swap, so the longer
    // side of the ratio follows the image's longer side.
    const double ratio = width < height ? b / a : a / b;
    double cropWidth = width;
    // The full width is tried first, and the full height is used when that is too tall. For
    // example, 1200 x 800 at 1:1 needs a height of 1200, which is over 800, so the crop is 800 x
    // 800. That gives horizontal margins of (1200 - 800) / 2 / 1200 = 1/6 each and vertical
    // margins of 0.
    double cropHeight = width / ratio;
    if (cropHeight > height) {
        cropHeight = height;
        cropWidth = ratio * height;
    }
    const double vertical = (height - cropHeight) / 2 / height;
    const double horizontal = (width - cropWidth) / 2 / width;
    return {vertical, horizontal, horizontal, vertical};
}

QImage rotateFlip(const QImage &image, bool flipH, bool flipV, int quarterTurns, double angle)
{
    const double turn = quarterTurns * std::numbers::pi / 2 + angle * std::numbers::pi / 180;
    const double c = std::abs(std::cos(turn));
    const double s = std::abs(std::sin(turn));
    const int w = image.width();
    const int h = image.height();
    // The 1e-6 stops floating noise from rounding an exact size up. A quarter turn of 400 x 300
    // gives w c + h s within rounding of 300, and ceil must not make that 301.
    const int width = int(std::ceil(w * c + h * s - 1e-6));
    const int height = int(std::ceil(w * s + h * c - 1e-6));
    const qreal sx = flipH ? -1 : 1;
    const qreal sy = flipV ? -1 : 1;
    if (angle == 0) {
        // Whole quarter turns move pixels without resampling.
        const QImage turned = premultiplied(image).transformed(
            QTransform().rotate(90.0 * (((quarterTurns % 4) + 4) % 4)).scale(sx, sy));
        // QImage's result is kept only when it matches the computed canvas size; otherwise the
        // painted path below runs.
        if (turned.size() == QSize(width, height))
            return checked(turned);
    }
    const QImage source = premultiplied(image);
    return _draw(width, height, [&](QPainter &canvas) {
        // The painter maps each source point by mirroring, then turning, then moving the image
        // centre onto the canvas centre.
        canvas.translate(width / 2.0, height / 2.0);
        canvas.rotate(turn * 180 / std::numbers::pi);
        canvas.scale(sx, sy);
        canvas.drawImage(QPointF(-w / 2.0, -h / 2.0), source);
    });
}

QImage pixelate(const QImage &image, const QList<PixelateZone> &zones, double block)
{
    if (zones.isEmpty())
        return image;
    const int w = image.width();
    const int h = image.height();
    // For example, 3000 x 2000 with block 0.02 gives 60 px blocks, so a 600 x 300 zone shrinks to
    // 10 x 5 pixels.
    const double side = std::max(std::max(w, h) * block, 2.0);
    const QImage source = premultiplied(image);
    struct Patch {
        QRectF rect;
        QImage small;
    };
    QList<Patch> patches;
    for (const PixelateZone &zone : zones) {
        // Zones are clamped to the image, so fractions outside 0..1 only shrink a zone.
        const double left = std::clamp(zone.left * w, 0.0, double(w));
        const double right = std::clamp(zone.right * w, 0.0, double(w));
        const double top = std::clamp(zone.top * h, 0.0, double(h));
        const double bottom = std::clamp(zone.bottom * h, 0.0, double(h));
        if (!(right - left >= 2) || !(bottom - top >= 2))
            continue; // also NaN
        const QRectF rect(left, top, right - left, bottom - top);
        const QSize small(std::max(rounded(rect.width() / side), 1),
                          std::max(rounded(rect.height() / side), 1));
        // Each zone is averaged once into a few pixels, then stretched back.
        const QImage area = source.copy(rect.toAlignedRect());
        patches.append({rect, checked(area.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))});
    }
    return _draw(w, h, [&](QPainter &canvas) {
        canvas.drawImage(0, 0, source);
        // With smoothing and antialiasing off, the stretched pixels stay hard-edged blocks.
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
        canvas.setRenderHint(QPainter::Antialiasing, false);
        for (const Patch &patch : patches)
            canvas.drawImage(patch.rect, patch.small);
    });
}

QImage _draw(int width, int height, const ImagePainter &paint)
{
    // Sizes below 1 become 1, so every canvas has at least one pixel.
    QImage canvas(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    checked(canvas);
    // A new QImage's pixels are uninitialised, so the canvas is cleared before painting.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::TextAntialiasing);
    paint(painter);
    painter.end();
    return canvas;
}

} // namespace zuvo
