#pragma once

#include <QImage>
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

// Draws `logo` (any format; scaled smoothly) into `thumbnail` (Format_ARGB32
// or Format_RGB32, opaque) at logoPlacement. A null logo, or one too tall,
// leaves the thumbnail as it is. Never throws.
void overlayLogo(QImage &thumbnail, const QImage &logo);

} // namespace zuvo::thumbnails
