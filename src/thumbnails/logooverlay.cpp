/*
 * Fits a logo bitmap to the bottom-right of a thumbnail and blends it in. overlayLogo asks
 * logoPlacement for a box, has scaledByArea resample the logo to that box's size, then covers the
 * thumbnail's pixels with it using blendPremultiplied. scaledByArea gets one table of weights per
 * axis from areaShares and runs two passes: each old row to the new width in floats, then down
 * into bytes. Bitmaps are 4 bytes a pixel with rows packed at width * 4.
 */
#include "logooverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuvo::thumbnails {
namespace {

// One old pixel feeding a new one: its index along the axis and the fraction of the new pixel it
// fills.
struct Share {
    int source;
    float weight;
};

// For each of `to` new pixels along one axis, the old pixels of `from` it
// covers and how much of each, the weights adding up to 1.
std::vector<std::vector<Share>> areaShares(int from, int to)
{
    std::vector<std::vector<Share>> shares(static_cast<size_t>(to));
    // Worked example with from 3 and to 2: step is 1.5, and new pixel 0 spans [0, 1.5), so old
    // pixel 0 gets weight 1 / 1.5 ≈ 0.667 and old pixel 1 gets 0.5 / 1.5 ≈ 0.333. `to` must be
    // above zero.
    const double step = double(from) / to;
    for (int t = 0; t < to; ++t) {
        const double start = t * step;
        const double end = std::min(double(from), (t + 1) * step);
        for (int s = int(std::floor(start)); s < from && s < end; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(start, double(s));
            // An old pixel that only touches the span at its edge adds no share.
            if (covered > 0)
                shares[size_t(t)].push_back({s, float(covered / (end - start))});
        }
    }
    return shares;
}

} // namespace

QRect logoPlacement(QSize page, QSize logo)
{
    const int w = page.width();
    const int h = page.height();
    if (w <= 0 || h <= 0 || logo.width() <= 0 || logo.height() <= 0)
        return {};
    // With a page 256 px wide, 256 * 0.26 = 66.56 truncates to lw 66. The margin is max(4, 7) = 7,
    // so x0 = 183, and a 128 x 64 logo gets lh 33.
    const int lw = std::min(w, std::max(20, int(std::trunc(w * 0.26))));
    const int lh = std::max(1, int(std::trunc(double(lw) * logo.height() / logo.width())));
    if (lh > h)
        return {};
    const int margin = std::max(4, w / 36);
    const int x0 = std::max(0, w - margin - lw);
    const int y0 = std::max(0, h - margin - lh);
    return QRect(x0, y0, lw, lh);
}

pdf::Bitmap scaledByArea(const pdf::Bitmap &image, QSize size)
{
    // A pixel buffer shorter than width * height * 4 is refused rather than read past its end.
    if (image.isNull() || size.isEmpty() || image.pixels.size() < qsizetype(image.width) * image.height * 4)
        return {};
    const auto columns = areaShares(image.width, size.width());
    const auto rows = areaShares(image.height, size.height());
    const auto *in = reinterpret_cast<const unsigned char *>(image.pixels.constData());

    // Across first, then down: each old row becomes a row of the new width.
    std::vector<float> across(size_t(size.width()) * size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char *row = in + qsizetype(y) * image.width * 4;
        float *out = across.data() + size_t(y) * size_t(size.width()) * 4;
        for (int x = 0; x < size.width(); ++x, out += 4)
            for (const Share &share : columns[size_t(x)])
                for (int c = 0; c < 4; ++c)
                    out[c] += share.weight * row[share.source * 4 + c];
    }
    pdf::Bitmap scaled;
    scaled.pixels = QByteArray(qsizetype(size.width()) * size.height() * 4, '\0');
    auto *out = reinterpret_cast<unsigned char *>(scaled.pixels.data());
    std::vector<float> sum(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        // The vertical sums restart for each output row. Only the `across` buffer carries over
        // from the first pass.
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Share &share : rows[size_t(y)]) {
            const float *row = across.data() + size_t(share.source) * size_t(size.width()) * 4;
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += share.weight * row[i];
        }
        // Rounding and clamping keep float drift in the weighted sums inside one byte.
        for (size_t i = 0; i < sum.size(); ++i)
            *out++ = static_cast<unsigned char>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    scaled.width = size.width();
    scaled.height = size.height();
    return scaled;
}

void overlayLogo(pdf::Bitmap &thumbnail, const pdf::Bitmap &logo)
{
    if (thumbnail.isNull() || logo.isNull())
        return;
    const QRect box = logoPlacement(QSize(thumbnail.width, thumbnail.height), QSize(logo.width, logo.height));
    if (box.isEmpty())
        return;
    // A logo whose buffer is too short comes back null, and then nothing is drawn.
    const pdf::Bitmap scaled = scaledByArea(logo, box.size());
    if (scaled.isNull())
        return;

    // Every channel, alpha included, takes the same formula, so the blend
    // runs on the bytes in whatever order they sit. The box may reach past
    // the bitmap on a 1 px wide page.
    const int rows = std::min(box.height(), thumbnail.height - box.y());
    const int columns = std::min(box.width(), thumbnail.width - box.x());
    auto *pixels = reinterpret_cast<unsigned char *>(thumbnail.pixels.data());
    const auto *source = reinterpret_cast<const unsigned char *>(scaled.pixels.constData());
    for (int row = 0; row < rows; ++row) {
        const unsigned char *from = source + qsizetype(row) * scaled.width * 4;
        // The destination rows step by the thumbnail's width from the box's corner, while the
        // source rows step by the scaled logo's width.
        unsigned char *to = pixels + (qsizetype(box.y() + row) * thumbnail.width + box.x()) * 4;
        for (int column = 0; column < columns; ++column) {
            const unsigned char alpha = from[4 * column + 3];
            for (int byte = 0; byte < 4; ++byte)
                to[4 * column + byte] = blendPremultiplied(to[4 * column + byte], from[4 * column + byte], alpha);
        }
    }
}

} // namespace zuvo::thumbnails
