#pragma once

#include <QByteArray>
#include <QImage>

namespace zuvo {

// A GIF89a of the picture: colours quantised to 255, palette index 255
// transparent for pixels of alpha below 128. Throws std::runtime_error when
// giflib fails or the picture is larger than GIF allows (65,535 a side).
QByteArray encodeGif(const QImage &image);

} // namespace zuvo
