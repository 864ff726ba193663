#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Text drawn over pictures: the watermark and the meme captions, in the
// bundled Roboto (bold for the watermark, black for memes). Any thread.
namespace zuvo {

enum class WatermarkPos { center, topLeft, topRight, bottomLeft, bottomRight };

// The image with `text` over it at font size F = max(size x W, 10) pixels,
// bold, centred lines wrapped at 0.9 x W, in `color` with alpha `opacity`
// (0..1). Tiled: the block repeats over the whole image on rows turned 30
// degrees counter-clockwise (`position` unused); else one block at
// `position`, 0.6 x F from the edges. Blank text: a copy of the image.
QImage watermark(const QImage &image, QColor color, WatermarkPos position, const QString &text, bool tiled,
                 double opacity, double size);

// The image with the top and bottom captions (trimmed, upper case) in white
// with a black outline of F / 7, F = max(W / 10, 16), black weight, centred
// lines wrapped at 0.94 x W, 0.02 x H from the top and bottom edges. Blank
// captions are skipped.
QImage meme(const QImage &image, const QString &bottom, const QString &top);

} // namespace zuvo
