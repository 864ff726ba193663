#pragma once

#include "concurrency/workerfuture.h"
#include "pictures/imagecodec.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>

#include <functional>
#include <optional>

class QPainter;

// The pixel work of the image tools. An image here is a QImage in
// Format_ARGB32_Premultiplied (what decodeImage answers); every operation
// leaves its source alone and answers a new image. The operations are pure
// functions of their arguments: call them on a worker (runInBackground
// with WorkerPool::codec()), never on the interface thread, where a blur of a
// 6000-pixel photo would freeze the window. Fractions are of the width or
// height of the image they apply to; x grows right, y down.
namespace zuvo {

inline constexpr int kDecodeMaxSide = 6000;  // longest side of a decoded picture
inline constexpr int kPreviewMaxSide = 1100; // longest side of a preview copy
inline constexpr int kResizeMaxSide = 16000; // each side of a resize target

// What a decode worker gets (a copy; it shares nothing).
struct DecodeRequest {
    QByteArray bytes;
    int maxSide = kDecodeMaxSide;
};

// The picture upright, its longer side capped at `maxSide` (box averaged to
// round(maxSide / longer x side)), or nothing for bytes that decodeImage
// refuses (its reason in `refusal`). Any thread; never throws.
std::optional<QImage> _decodePixels(const DecodeRequest &request, ImageRefusal *refusal = nullptr);

// _decodePixels at kDecodeMaxSide on the codec pool. The future never fails;
// nothing stands for a picture that cannot be read.
WorkerFuture<std::optional<QImage>> decodeToUi(QByteArray bytes);

// The preview copy: the image itself when its longer side is at most
// kPreviewMaxSide, else resizeTo that longer side.
QImage downscale(const QImage &image);

// The whole image scaled (box averaged when smaller) to width x height, each
// clamped to 1..kResizeMaxSide.
QImage resizeTo(const QImage &image, int width, int height);

// The image less its margins: left edge L = round(left x W), top edge
// T = round(top x H), size max(W - L - round(right x W), 1) by
// max(H - T - round(bottom x H), 1). What lies outside the source is
// transparent.
QImage cropMargins(const QImage &image, double bottom, double left, double right, double top);

struct CropMargins {
    double bottom = 0;
    double left = 0;
    double right = 0;
    double top = 0;
};

// The margins of the largest centred crop of ratio a:b (turned to b:a for a
// portrait image). All zero for a ratio that is not positive.
CropMargins ratioMargins(int width, int height, double a, double b);

// The image mirrored (flipH, flipV: in its own frame), then turned clockwise
// by quarterTurns x 90 + angle degrees, on a canvas that just holds it
// (ceil(W |cos t| + H |sin t| - 1e-6) wide and the like high); corners the
// turned image does not cover are transparent. Quarter turns alone are exact.
QImage rotateFlip(const QImage &image, bool flipH, bool flipV, int quarterTurns, double angle);

// A zone to pixelate: fractions of the width (left, right) and height (top,
// bottom), left <= right and top <= bottom.
struct PixelateZone {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The image with each zone (in order; later ones cover earlier ones) shown as
// blocks of B = max(max(W, H) x block, 2) pixels. A zone under 2 pixels wide
// or high is skipped; with no zones the answer is the image itself.
QImage pixelate(const QImage &image, const QList<PixelateZone> &zones, double block);

// Draws on the canvas of a new width x height image.
using ImagePainter = std::function<void(QPainter &canvas)>;

// The common step of the drawing operations: a transparent width x height
// image, painted by `paint` with antialiasing and smooth scaling on. Throws
// std::runtime_error "Could not allocate the image" when it cannot be made.
QImage _draw(int width, int height, const ImagePainter &paint);

} // namespace zuvo
