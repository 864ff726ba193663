#pragma once

#include <QImage>

#include <array>

// Photo adjustments: a colour matrix and a Gaussian blur, our own per-pixel
// code (QPainter has neither). Any thread; the rows are spread over the
// global thread pool.
namespace zuvo {

enum class PhotoFilter { none, bw, sepia, vivid };

// Rows R, G, B, A; columns R, G, B, A and an offset in 0..255 units.
using ColorMatrix = std::array<double, 20>;

inline constexpr ColorMatrix kIdentityMatrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                                0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// `outer` applied after `inner`.
ColorMatrix combine(const ColorMatrix &outer, const ColorMatrix &inner);

// The matrix of the photo adjustments: saturation (luminance weights 0.2126,
// 0.7152, 0.0722), then contrast about the middle grey and brightness as a
// fraction of 255, then sepia when asked. `bw` sets saturation 0; `vivid`
// multiplies saturation by 1.35 and contrast by 1.1.
ColorMatrix _matrix(PhotoFilter filter, double brightness, double contrast, double saturation);

// The image through `matrix`, on straight (not premultiplied) colours, each
// channel clamped to 0..255; alpha is kept as it is.
QImage applyColorMatrix(const QImage &image, const ColorMatrix &matrix);

// A Gaussian blur of `sigma` pixels in both directions as three box passes,
// edges extended outwards; time grows with the pixels, not with sigma. Blurs
// premultiplied pixels, so a transparent neighbour adds no dark fringe. The
// image itself when sigma is at most 0.5.
QImage gaussianBlur(const QImage &image, double sigma);

// The image through _matrix, then blurred by sigma = blur x W when that is
// over 0.5 pixels. `blur` is a fraction of the width (the tool passes its
// setting times 0.03).
QImage photoEdit(const QImage &image, PhotoFilter filter, double blur, double brightness, double contrast,
                 double saturation);

} // namespace zuvo
