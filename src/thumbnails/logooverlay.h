#pragma once

#include "pdf/enginepng.h"

#include <QRect>
#include <QSize>

namespace zuvo::thumbnails {

// Where the logo goes on a thumbnail of `page` pixels when the logo file is
// `logo` pixels: about a quarter of the width (at least 20 px, at most the
// whole width), its own aspect ratio, a margin from the bottom-right corner.
// Empty when the scaled logo would be taller than the page or `logo` is
// empty. Pure.
QRect logoPlacement(QSize page, QSize logo);

// One byte of premultiplied source-over: `destination` covered by a source
// byte whose pixel has alpha `sourceAlpha`. Pure.
inline unsigned char blendPremultiplied(unsigned char destination, unsigned char source,
                                        unsigned char sourceAlpha)
{
    const int value = (destination * (255 - sourceAlpha) + 127) / 255 + source;
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

// `image` at `size`, each new pixel the average of the area of the old ones
// it covers (every channel alike, so premultiplied colour stays so). Null
// for a null image or an empty size. Pure.
pdf::Bitmap scaledByArea(const pdf::Bitmap &image, QSize size);

// Draws `logo` (premultiplied, scaled by area) into `thumbnail` (opaque) at
// logoPlacement. A null logo, or one too tall, leaves the thumbnail as it
// is. Throws std::bad_alloc only.
void overlayLogo(pdf::Bitmap &thumbnail, const pdf::Bitmap &logo);

} // namespace zuvo::thumbnails
