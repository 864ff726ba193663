#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A still WebP decoded by libwebp straight to a smaller size: the lossy
// decoder keeps a few rows of macroblocks and scales them as it goes. A
// lossless picture's code can refer back to any pixel before, so libwebp
// holds its (palette-packed) pixels whole even then; the plan says how much.
// Only the picture gate (imagecodec) calls these: it costs the read from the
// plan and reserves it first. Any thread.
namespace zuvo {

struct WebpScaledPlan {
    QSize size;             // the picture, as stored
    qint64 heldWhole = 0;   // what libwebp holds at the picture's full size
    qint64 readingBytes = 0; // its rows, caches and scaler beside that
};

// How a still WebP reads into `to`; nothing for an animation, or bytes
// whose headers libwebp refuses. Never throws.
std::optional<WebpScaledPlan> planWebpScaled(const QByteArray &bytes, QSize to);

// The picture decoded at `to` as stored (not turned by its EXIF),
// Format_ARGB32_Premultiplied, with its ICC colour space. Nothing, and why
// in `whyNot`, when the data is damaged. Throws std::bad_alloc when the
// answer cannot be allocated.
std::optional<QImage> readWebpScaled(const QByteArray &bytes, QSize to, QString *whyNot);

} // namespace zuvo
