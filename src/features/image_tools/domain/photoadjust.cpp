/*
 * Colour adjustment and Gaussian blur for the photo-edit tool. photoEdit builds one 4 x 5 colour
 * matrix from the filter and sliders through _matrix and combine, and applies it per pixel in
 * straight colour unless it is the identity. It then blurs with three box passes along the rows
 * and, through a transposed copy, along the columns. parallelRows splits the pixel loops into row
 * bands, each band writing only its own output rows. Both passes work on writable premultiplied
 * copies, so the caller's image is left as it was.
 */
#include "photoadjust.h"

#include "parallelrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace zuvo {

namespace {

QImage writableCopy(const QImage &image)
{
    // copy() forces a deep copy even when the format already matches, because the pixels are then
    // written in place.
    QImage copy = image.format() == QImage::Format_ARGB32_Premultiplied
                      ? image.copy()
                      : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        throw std::runtime_error("Could not allocate the image");
    return copy;
}

// Radii of three box blurs whose sum approximates a Gaussian of `sigma`: box
// widths wl and wl + 2 (both odd), wl where the first m passes are.
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int passes = 3;
    // For example, sigma 2 gives ideal = sqrt(17), about 4.12, and lower 3 (the even 4 stepped
    // down), with upper 5. Then m = (48 - 27 - 36 - 9) / -16 = 1.5, which rounds to 2, so the
    // radii are 1, 1 and 2.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3 * passes)
                     / (-4.0 * lower - 4);
    // The clamp keeps the number of narrow passes within 0..3.
    const int lowerPasses = std::clamp(int(std::lround(m)), 0, passes);
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[size_t(i)] = ((i < lowerPasses ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass over `n` pixels, each of the four 8-bit channels on its own,
// the edge pixels repeated outwards.
void boxPass(const quint32 *src, quint32 *dst, int n, int radius)
{
    if (radius <= 0) {
        std::memcpy(dst, src, size_t(n) * sizeof(quint32));
        return;
    }
    const quint64 window = 2 * quint64(radius) + 1;
    // Division by the window is replaced by a 32.32 fixed-point multiply. A channel sum is at most
    // 255 x window, well within 32 bits.
    const quint64 reciprocal = (quint64(1) << 32) / window;
    const auto at = [src, n](int i) { return src[std::clamp(i, 0, n - 1)]; };
    quint32 sum[4] = {0, 0, 0, 0};
    const auto add = [&sum](quint32 p) {
        sum[0] += p & 0xff;
        sum[1] += (p >> 8) & 0xff;
        sum[2] += (p >> 16) & 0xff;
        sum[3] += p >> 24;
    };
    const auto remove = [&sum](quint32 p) {
        sum[0] -= p & 0xff;
        sum[1] -= (p >> 8) & 0xff;
        sum[2] -= (p >> 16) & 0xff;
        sum[3] -= p >> 24;
    };
    const auto mean = [reciprocal](quint32 s) {
        // Adding 2^31 before the shift rounds to nearest. For example, radius 1 (window 3) turns a
        // sum of 765 into 255.
        return quint32((s * reciprocal + (quint64(1) << 31)) >> 32);
    };
    // Primes the window for x = 0, repeating edge pixels on the left. Each step then drops the
    // pixel leaving on the left and adds the one entering on the right, so each output costs the
    // same work whatever the radius.
    for (int i = -radius; i <= radius; ++i)
        add(at(i));
    for (int x = 0; x < n; ++x) {
        dst[x] = mean(sum[0]) | mean(sum[1]) << 8 | mean(sum[2]) << 16 | mean(sum[3]) << 24;
        remove(at(x - radius));
        add(at(x + radius + 1));
    }
}

// Three box passes along each of `rows` rows of `n` pixels.
void blurRows(quint32 *base, qsizetype stride, int n, int rows, const std::array<int, 3> &radii)
{
    // Each band has its own scratch rows, so bands share only the image and touch disjoint rows.
    parallelRows(rows, [&](int begin, int end) {
        std::vector<quint32> first(static_cast<size_t>(n));
        std::vector<quint32> second(static_cast<size_t>(n));
        for (int y = begin; y < end; ++y) {
            quint32 *row = base + y * stride;
            boxPass(row, first.data(), n, radii[0]);
            boxPass(first.data(), second.data(), n, radii[1]);
            boxPass(second.data(), row, n, radii[2]);
        }
    });
}

// dst (w rows of h) = src (h rows of w) turned about its diagonal.
void transpose(const quint32 *src, qsizetype srcStride, int w, int h, quint32 *dst, qsizetype dstStride)
{
    // Bands run over source columns, which are destination rows, so each band writes only its own
    // dst rows.
    parallelRows(w, [&](int begin, int end) {
        for (int y = 0; y < h; ++y) {
            const quint32 *row = src + y * srcStride;
            for (int x = begin; x < end; ++x)
                dst[x * dstStride + y] = row[x];
        }
    }, 16);
}

} // namespace

// Matrices are 4 rows of 5 (four coefficients, then an offset) and are treated as affine maps. The
// result applies inner first, then outer; its offset column is outer's offset plus outer applied
// to inner's offsets.
ColorMatrix combine(const ColorMatrix &outer, const ColorMatrix &inner)
{
    ColorMatrix m{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            double v = j == 4 ? outer[size_t(i * 5 + 4)] : 0;
            for (int k = 0; k < 4; ++k)
                v += outer[size_t(i * 5 + k)] * inner[size_t(k * 5 + j)];
            m[size_t(i * 5 + j)] = v;
        }
    }
    return m;
}

ColorMatrix _matrix(PhotoFilter filter, double brightness, double contrast, double saturation)
{
    double s = saturation;
    double c = contrast;
    // bw forces saturation to zero; vivid raises the slider saturation by 35 % and the contrast by
    // 10 %.
    if (filter == PhotoFilter::bw)
        s = 0;
    if (filter == PhotoFilter::vivid) {
        s *= 1.35;
        c *= 1.1;
    }
    // Each channel is mixed with the Rec. 709 luma weights. With s = 1 the matrix is exactly the
    // identity; with s = 0 every channel becomes the grey.
    const double r = 0.2126 * (1 - s);
    const double g = 0.7152 * (1 - s);
    const double b = 0.0722 * (1 - s);
    const ColorMatrix saturate = {r + s, g, b, 0, 0, //
                                  r, g + s, b, 0, 0, //
                                  r, g, b + s, 0, 0, //
                                  0, 0, 0, 1, 0};
    // Contrast pivots on mid grey: with c = 1.2 and brightness 0, 127.5 stays 127.5. Brightness is
    // a fraction of 255 added to every colour channel.
    const double offset = (1 - c) / 2 * 255 + brightness * 255;
    const ColorMatrix contrastBrightness = {c, 0, 0, 0, offset, //
                                            0, c, 0, 0, offset, //
                                            0, 0, c, 0, offset, //
                                            0, 0, 0, 1, 0};
    ColorMatrix m = combine(contrastBrightness, saturate);
    if (filter == PhotoFilter::sepia) {
        const ColorMatrix sepia = {0.393, 0.769, 0.189, 0, 0, //
                                   0.349, 0.686, 0.168, 0, 0, //
                                   0.272, 0.534, 0.131, 0, 0, //
                                   0, 0, 0, 1, 0};
        // Sepia is applied after the adjustments.
        m = combine(sepia, m);
    }
    return m;
}

QImage applyColorMatrix(const QImage &image, const ColorMatrix &matrix)
{
    QImage out = writableCopy(image);
    std::array<float, 20> m{};
    std::transform(matrix.begin(), matrix.end(), m.begin(), [](double v) { return float(v); });
    // Clamps to 0..255 and rounds half up.
    const auto channel = [](float v) { return int(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    parallelRows(out.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = line[x];
                const int a = qAlpha(p);
                // A fully transparent premultiplied pixel is all zero and stays so.
                if (a == 0)
                    continue; // nothing to colour
                // The matrix works in straight colour. Partly transparent pixels are
                // unpremultiplied first and premultiplied again after; opaque ones skip both
                // steps.
                const QRgb straight = a == 255 ? p : qUnpremultiply(p);
                const float r = float(qRed(straight));
                const float g = float(qGreen(straight));
                const float b = float(qBlue(straight));
                const float fa = float(a);
                // Alpha is kept as it was and the matrix's alpha row is never used, though its
                // alpha column does add to the colour channels.
                const QRgb result = qRgba(channel(m[0] * r + m[1] * g + m[2] * b + m[3] * fa + m[4]),
                                          channel(m[5] * r + m[6] * g + m[7] * b + m[8] * fa + m[9]),
                                          channel(m[10] * r + m[11] * g + m[12] * b + m[13] * fa + m[14]),
                                          a);
                line[x] = a == 255 ? result : qPremultiply(result);
            }
        }
    });
    return out;
}

QImage gaussianBlur(const QImage &image, double sigma)
{
    // A sigma at or below 0.5, or NaN, returns the input itself in whatever format it has.
    if (!(sigma > 0.5) || image.isNull())
        return image;
    QImage out = writableCopy(image);
    const int w = out.width();
    const int h = out.height();
    const std::array<int, 3> radii = boxRadii(sigma);
    auto *pixels = reinterpret_cast<quint32 *>(out.bits());
    const qsizetype stride = out.bytesPerLine() / 4;
    // A std::bad_alloc from the turned buffer becomes the same std::runtime_error that
    // writableCopy throws.
    try {
        // Rows, then the columns as the rows of a turned copy (memory runs
        // along them, which a column walk would not).
        std::vector<quint32> turned(size_t(w) * size_t(h));
        blurRows(pixels, stride, w, h, radii);
        transpose(pixels, stride, w, h, turned.data(), h);
        // The turned copy's rows are the image's columns: w rows of h pixels each, with stride h.
        blurRows(turned.data(), h, h, w, radii);
        transpose(turned.data(), h, h, w, pixels, stride);
    } catch (const std::bad_alloc &) {
        throw std::runtime_error("Could not allocate the image");
    }
    return out;
}

QImage photoEdit(const QImage &image, PhotoFilter filter, double blur, double brightness, double contrast,
                 double saturation)
{
    const ColorMatrix matrix = _matrix(filter, brightness, contrast, saturation);
    QImage coloured = image;
    // With the default options the matrix is exactly the identity, so the colour pass is skipped;
    // an image not in premultiplied format is still converted.
    if (matrix != kIdentityMatrix)
        coloured = applyColorMatrix(image, matrix);
    else if (image.format() != QImage::Format_ARGB32_Premultiplied)
        coloured = writableCopy(image);
    // Sigma is in pixels: the blur fraction times the image width.
    return gaussianBlur(coloured, blur * image.width());
}

} // namespace zuvo
