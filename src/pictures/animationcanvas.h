#pragma once

#include "picturereader.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// The canvas an animation (a GIF's logical screen, an animated WebP's
// canvas) composes its frames on. Only the first frame is ever shown, so
// the rest are only counted and measured from their headers, never decoded:
// a frame past the outer bound is refused, and so is an animation of more
// frames than any real one holds. The GIF and WebP readers share it.
namespace zuvo {

// A ten-minute clip at 60 frames a second is 36,000 frames; more than this
// are refused (libwebp's demuxer indexes every frame, ~100 bytes each, before
// the first is read).
inline constexpr qint64 kMaxAnimationFrames = 131'072;

struct AnimationCanvas {
    // The size its decoder paints.
    QSize painted;
    // The largest right and bottom edges the file states anywhere: the
    // canvas, every frame's rectangle with its offset.
    qint64 widest = 0;
    qint64 tallest = 0;
    qint64 frames = 0;
    // The first frame's rectangle on the canvas.
    QRect first;

    // Counts a frame and the room it states.
    void addFrame(qint64 left, qint64 top, qint64 width, qint64 height);
    void include(qint64 right, qint64 bottom);

    // Whether the first frame alone makes the picture: it covers the canvas.
    bool firstCoversCanvas() const { return first == QRect(QPoint(), painted); }

    // True to read on; false, and why, for what every animation is refused
    // for: the stated room past the outer bound (tooLarge with its size), more
    // frames than kMaxAnimationFrames (tooLarge).
    bool accept(PictureFailure *failure) const;

    // What composing the first frame into `to` holds beside the frame and
    // the answer: a canvas row and the averager's sums.
    static qint64 composingBytes(QSize canvas, QSize to);
};

// The first frame, decoded whole as Format_ARGB32_Premultiplied, composed at
// `at` on a transparent canvas of `canvas` and averaged into `to` a canvas
// row at a time: the canvas itself is never held. Null when a buffer cannot
// be allocated.
QImage composedOnCanvas(const QImage &frame, QPoint at, QSize canvas, QSize to);

} // namespace zuvo
