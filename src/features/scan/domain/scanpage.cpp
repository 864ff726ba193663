#include "scanpage.h"

#include "pictures/imagecodec.h"
#include "pictures/reservedimage.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace zuvo {

namespace {

using Curve = std::array<uchar, 256>;

// v in 0..1: brightness, then contrast around the middle, clamped; the
// fraction is dropped when scaled back to 0..255.
Curve curve(double brightness, double contrast)
{
    Curve out{};
    for (int g = 0; g < 256; ++g) {
        double v = g / 255.0 * brightness;
        v = std::clamp(0.5 + (v - 0.5) * contrast, 0.0, 1.0);
        out[size_t(g)] = uchar(v * 255.0);
    }
    return out;
}

// Grey by 0.299 R + 0.587 G + 0.114 B, through the curve. `image` is
// Format_ARGB32 (straight); alpha stays.
void greyThrough(QImage &image, const Curve &levels)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int grey = std::clamp(int(std::lround(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p))), 0, 255);
            const int level = levels[size_t(grey)];
            line[x] = qRgba(level, level, level, qAlpha(p));
        }
    }
}

// The Part's exact box: the longer side 2200, the other in proportion.
QSize cappedSize(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    if (std::max(w, h) <= kScanMaxSide)
        return size;
    if (w >= h)
        return {kScanMaxSide, std::max(1, int(std::lround(double(h) * kScanMaxSide / w)))};
    return {std::max(1, int(std::lround(double(w) * kScanMaxSide / h))), kScanMaxSide};
}

} // namespace

void _threshold(QImage &image)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const qint64 pixels = qint64(image.width()) * image.height();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qRed(line[x]);
    }
    const double mean = pixels > 0 ? sum / double(pixels) : 128.0;
    const double threshold = mean * 0.82;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int level = qRed(line[x]) >= threshold ? 255 : 0;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
}

std::optional<QByteArray> prepareScanPage(const ScanRequest &request, ImageRefusal *refusal)
{
    try {
        // Read near the cap (JPEG scales while decoding), upright.
        std::optional<QImage> decoded =
            decodeImage(request.bytes, ImageTarget::longestSide(kScanMaxSide), nullptr, refusal);
        if (!decoded)
            return std::nullopt;
        QImage image = *std::move(decoded);
        // A scaled or turned copy is reserved beside the picture it is made from.
        const auto remade = [&](QSize size, auto make) {
            std::optional<QImage> copy = makeReservedImage(size, image.format(), image.sizeInBytes(), make, refusal);
            if (copy)
                image = *std::move(copy);
            return copy.has_value();
        };
        const QSize target = cappedSize(image.size());
        if (target != image.size()
            && !remade(target, [&] { return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }))
            return std::nullopt;
        const int turns = ((request.quarterTurns % 4) + 4) % 4;
        if (turns != 0
            && !remade(turns % 2 ? image.size().transposed() : image.size(),
                       [&] { return image.transformed(QTransform().rotate(90.0 * turns)); }))
            return std::nullopt;
        // The looks work on straight colours; the pixels are changed where they are.
        unpremultiplyInPlace(image);
        switch (request.filter) {
        case ScanFilter::color:
            break;
        case ScanFilter::grayscale:
            greyThrough(image, curve(1.05, 1.25));
            break;
        case ScanFilter::blackWhite:
            greyThrough(image, curve(1.0, 1.4));
            _threshold(image);
            break;
        }
        // JPEG has no alpha: a transparent photo goes on white paper.
        flattenOnWhiteInPlace(image);
        return encodeImage(image, "jpeg", kScanJpegQuality);
    } catch (const std::exception &e) {
        qInfo("Scan page failed: %s", e.what());
        if (refusal && dynamic_cast<const std::bad_alloc *>(&e))
            refusal->kind = ImageRefusal::Kind::busy;
        return std::nullopt;
    }
}

} // namespace zuvo
