/*
 * Maps the tool modes to and from their route names, parses crop ratios, and sends one mode with
 * its options to the matching image operation. applyImageTool reads only the chosen mode's options
 * and turns them into the arguments the operations take.
 */
#include "imagetoolmodes.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace zuvo {
namespace {

// The order must match ImageToolMode, because modeName and modeFromName convert by index.
constexpr std::array<const char *, 8> kModeNames = {"compress", "resize",    "crop",     "rotate",
                                                    "watermark", "meme", "pixelate", "edit"};

} // namespace

QString modeName(ImageToolMode mode) { return QString::fromLatin1(kModeNames[static_cast<size_t>(mode)]); }

std::optional<ImageToolMode> modeFromName(const QString &name)
{
    for (size_t i = 0; i < kModeNames.size(); ++i) {
        // The match is exact and case-sensitive, and the first hit wins.
        if (name == QLatin1String(kModeNames[i]))
            return static_cast<ImageToolMode>(i);
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> cropRatio(const QString &ratio)
{
    // "16:9" gives (16, 9), while "free", "4:3:2", "0:1" and "x:9" give nothing.
    const QStringList parts = ratio.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool aOk = false;
    bool bOk = false;
    const int a = parts[0].toInt(&aOk);
    const int b = parts[1].toInt(&bOk);
    if (!aOk || !bOk || a <= 0 || b <= 0)
        return std::nullopt;
    return std::pair{a, b};
}

QImage applyImageTool(ImageToolMode mode, const ImageToolOptions &o, const QImage &image)
{
    switch (mode) {
    case ImageToolMode::compress:
        // Compress changes no pixels, so the image comes back unchanged.
        return image;
    case ImageToolMode::resize: {
        // For example, 50 % of 4000 x 3000 gives 2000 x 1500. A target width of 1080 on the same
        // image gives a scale of 0.27 and 1080 x 810.
        const double scale = o.byPercentage ? o.percentage / 100.0 : double(o.targetWidth) / image.width();
        return resizeTo(image, int(std::lround(image.width() * scale)), int(std::lround(image.height() * scale)));
    }
    case ImageToolMode::crop:
        if (const auto ratio = cropRatio(o.ratio)) {
            const CropMargins m = ratioMargins(image.width(), image.height(), ratio->first, ratio->second);
            return cropMargins(image, m.bottom, m.left, m.right, m.top);
        }
        // For "free" or any ratio that does not parse, the user's own margins are used.
        return cropMargins(image, o.marginBottom, o.marginLeft, o.marginRight, o.marginTop);
    case ImageToolMode::rotate:
        return rotateFlip(image, o.flipHorizontal, o.flipVertical, o.quarterTurns, o.angle);
    case ImageToolMode::watermark:
        return watermark(image, o.color, o.position, o.watermarkText, o.tiled, o.opacity, o.watermarkSize);
    case ImageToolMode::meme:
        return meme(image, o.bottomText, o.topText);
    case ImageToolMode::pixelate:
        return pixelate(image, o.zones, o.pixelSize);
    case ImageToolMode::edit:
        // The blur value is scaled by 0.03, and photoEdit then multiplies it by the image width.
        // For example, blur 0.5 on a 1000 px wide image gives a sigma of 15 px.
        return photoEdit(image, o.filter, o.blur * 0.03, o.brightness, o.contrast, o.saturation);
    }
    return image;
}

} // namespace zuvo
