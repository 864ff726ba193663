#include "ocrpicture.h"

#include "pictures/reservedimage.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <QImage>

#include <stdexcept>

namespace zuvo {

std::optional<OcrPicture> prepareOcrPicture(const QByteArray &bytes, ImageRefusal *refusal)
{
    std::optional<QImage> decoded = decodeImage(bytes, {}, nullptr, refusal); // upright by its EXIF orientation
    if (!decoded || decoded->isNull())
        return std::nullopt;
    // JPEG has no alpha: transparent pixels would turn black. Over white in
    // the decoded pixels themselves, so no second picture is held.
    QImage flat = *std::move(decoded);
    flattenOnWhiteInPlace(flat);
    QByteArray jpeg;
    try {
        jpeg = encodeImage(flat, "jpeg", 92);
    } catch (const std::runtime_error &) {
        // JPEG holds at most 65,500 pixels a side.
        if (refusal)
            *refusal = {ImageRefusal::Kind::tooLarge, flat.size()};
        return std::nullopt;
    }
    return OcrPicture{jpeg, flat.width() * 0.75, flat.height() * 0.75};
}

} // namespace zuvo
