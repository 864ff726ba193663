#pragma once

#include "imagecaptions.h"
#include "imageoperations.h"
#include "photoadjust.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The eight image tools as one operation each over a copy of the options,
// so that a preview run or a save can work on a worker while the user goes
// on changing the options. Any thread.
namespace zuvo {

// In index order; the member's name ends every saved file's name.
enum class ImageToolMode { compress, resize, crop, rotate, watermark, meme, pixelate, edit };

// "compress", "resize", ... as the routes pass them.
QString modeName(ImageToolMode mode);
// The mode named `name`; nothing for an unknown name.
std::optional<ImageToolMode> modeFromName(const QString &name);

// Every mode's options with their defaults; each mode reads its own.
struct ImageToolOptions {
    // resize
    bool byPercentage = true;
    double percentage = 50;
    int targetWidth = 1080;
    // crop
    QString ratio = QStringLiteral("free");
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
    // rotate
    int quarterTurns = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    double angle = 0;
    // watermark
    QString watermarkText = QStringLiteral("Zuvo PDF Desk");
    double watermarkSize = 0.06;
    double opacity = 0.5;
    WatermarkPos position = WatermarkPos::bottomRight;
    bool tiled = false;
    QColor color = Qt::white;
    // meme
    QString topText;
    QString bottomText;
    // pixelate
    QList<PixelateZone> zones;
    double pixelSize = 0.02;
    // edit
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;
    double blur = 0;
    PhotoFilter filter = PhotoFilter::none;
};

// The crop ratio "a:b" as its two numbers; nothing for "free" or a text that
// is not two positive integers.
std::optional<std::pair<int, int>> cropRatio(const QString &ratio);

// The mode's operation on `image` with `options`. A resize to a target width
// scales from the image's own width: the full image gets the width exactly,
// and the preview copy the same width from its smaller one. Throws what the
// operation throws (std::runtime_error when a canvas cannot be allocated).
QImage applyImageTool(ImageToolMode mode, const ImageToolOptions &options, const QImage &image);

} // namespace zuvo
