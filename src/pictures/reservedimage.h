#pragma once

#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"

#include <QImage>
#include <QSize>

#include <optional>
#include <utility>

// Pixels made beside a decoded picture (a scaled or turned copy, another
// format, a recogniser's input) come out of the same budget as the decode:
// reserved from ImageMemoryBudget::process() before they are made, given
// back when they are freed. Any thread.
namespace zuvo {

// The bytes a QImage of `size` in `format` holds, its rows padded as Qt
// pads them; 0 for an empty size.
qint64 imageBytes(QSize size, QImage::Format format);

// Takes `bytes` from ImageMemoryBudget::process(), waiting for others as a
// decode does (never on the interface thread). `held` is what the caller
// keeps reserved meanwhile (the picture it copies): together over the whole
// budget is tooLarge at once, since waiting would wait for the caller
// itself. Nothing when refused, its kind in `refusal` (tooLarge or busy; the
// size there is left as the caller set it). Never throws.
std::optional<ImageReservation> reserveImageMemory(qint64 bytes, qint64 held = 0, ImageRefusal *refusal = nullptr);

// `image`'s pixels handed out with `reservation` held until the last QImage
// sharing them is gone, as decodeImage's answers are; the reservation
// shrinks to the pixels' bytes. The answer does not own its buffer: change
// it in place through its pixels (scanLine, reinterpretAsFormat), since
// QImage::convertTo on it would make an unreserved copy. Never throws but
// std::bad_alloc.
QImage holdingReservation(QImage image, ImageReservation reservation);

// The picture `make` answers (a copy, scale, turn or conversion of one the
// caller holds) with the memory of a `size` x `format` picture reserved
// before it is made and held by the answer. `held` as for
// reserveImageMemory. Nothing when the budget refuses (kind in `refusal`)
// or `make` answers a null picture (busy: no memory was left for it).
template <typename Make>
std::optional<QImage> makeReservedImage(QSize size, QImage::Format format, qint64 held, Make &&make,
                                        ImageRefusal *refusal = nullptr)
{
    std::optional<ImageReservation> reservation = reserveImageMemory(imageBytes(size, format), held, refusal);
    if (!reservation)
        return std::nullopt;
    QImage made = std::forward<Make>(make)();
    if (made.isNull()) {
        if (refusal)
            refusal->kind = ImageRefusal::Kind::busy;
        return std::nullopt;
    }
    return holdingReservation(std::move(made), std::move(*reservation));
}

// Every pixel of a Format_ARGB32_Premultiplied or Format_ARGB32 `image`
// drawn over white, in place, which then reads as Format_RGB32 (no copy
// while the image's pixels are its alone). Other formats are left alone;
// answers whether the image is Format_RGB32 now.
bool flattenOnWhiteInPlace(QImage &image);

// A Format_ARGB32_Premultiplied `image` turned into Format_ARGB32
// (straight alpha) in place, as the encoders that want straight alpha read
// it. Other formats are left alone.
void unpremultiplyInPlace(QImage &image);

} // namespace zuvo
