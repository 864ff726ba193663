#pragma once

#include "pictures/imagecodec.h"

#include <QByteArray>

#include <optional>

namespace zuvo {

// A picture made ready for recognition: upright, over white, as JPEG, with
// its size in points (pixels x 0.75).
struct OcrPicture {
    QByteArray jpeg;
    double width = 0;
    double height = 0;
};

// Decodes `bytes` (turned upright by their EXIF orientation), draws them
// over white and encodes JPEG at quality 92. None when they do not decode or
// cannot be encoded, why in `refusal`. Any thread; slow for a large photo,
// so never on the interface thread.
std::optional<OcrPicture> prepareOcrPicture(const QByteArray &bytes, ImageRefusal *refusal = nullptr);

} // namespace zuvo
