/*
 * Works out the bytes a decoded picture's buffer takes, reserves them from the process-wide image
 * budget and ties the reservation to the QImage whose pixels it pays for. holdingReservation moves
 * the image and its reservation into a heap pair that a cleanup function deletes, so the budget is
 * credited back when the last sharing QImage goes. The two in-place helpers rewrite 32-bit pixels
 * and relabel the format, making no new buffer.
 */
#include "reservedimage.h"

#include <QColorSpace>

#include <algorithm>

namespace zuvo {

qint64 imageBytes(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return 0;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words, e.g. width 10 at 24 bits: (240 + 31) / 32 * 4 = 32
    // bytes a row.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

std::optional<ImageReservation> reserveImageMemory(qint64 bytes, qint64 held, ImageRefusal *refusal)
{
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    bytes = std::max<qint64>(bytes, 0);
    // Checked before waiting, since memory the caller already holds could never come back while it
    // waits.
    if (held + bytes > budget.capacity()) {
        if (refusal)
            refusal->kind = ImageRefusal::Kind::tooLarge;
        return std::nullopt;
    }
    switch (budget.reserve(bytes, ImageMemoryBudget::waitOnThisThread())) {
    case ImageMemoryBudget::Outcome::reserved:
        return ImageReservation(budget, bytes);
    case ImageMemoryBudget::Outcome::tooLarge:
        if (refusal)
            refusal->kind = ImageRefusal::Kind::tooLarge;
        return std::nullopt;
    case ImageMemoryBudget::Outcome::busy:
    case ImageMemoryBudget::Outcome::cancelled:
        break;
    }
    // Busy and cancelled waits both reach here and are reported as busy.
    if (refusal)
        refusal->kind = ImageRefusal::Kind::busy;
    return std::nullopt;
}

namespace {

struct HeldPixels {
    QImage image;
    ImageReservation reservation;
};

} // namespace

QImage holdingReservation(QImage image, ImageReservation reservation)
{
    if (image.isNull())
        return image;
    const QSize size = image.size();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QImage::Format format = image.format();
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    const QColorSpace colorSpace = image.colorSpace();
    // Gives back any part reserved beyond the buffer's actual size.
    reservation.shrinkTo(image.sizeInBytes());
    auto *held = new HeldPixels{std::move(image), std::move(reservation)};
    uchar *bits = held->image.bits(); // ours alone when the caller made it: no copy
    QImage out(
        bits, size.width(), size.height(), bytesPerLine, format,
        [](void *info) { delete static_cast<HeldPixels *>(info); }, held);
    if (out.isNull()) {
        delete held;
        return out;
    }
    // The QImage built over raw bits starts with default resolution and no colour space, so both
    // are copied across.
    out.setDotsPerMeterX(dpmX);
    out.setDotsPerMeterY(dpmY);
    if (colorSpace.isValid())
        out.setColorSpace(colorSpace);
    return out;
}

bool flattenOnWhiteInPlace(QImage &image)
{
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32)
        return true;
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return false;
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = premultiplied ? row[x] : qPremultiply(row[x]);
            // Premultiplied channels never exceed alpha, so adding the uncovered share stays
            // within 255, e.g. alpha 128, red 100: 100 + 127 = 227.
            const int under = 255 - qAlpha(p);
            row[x] = qRgb(qRed(p) + under, qGreen(p) + under, qBlue(p) + under);
        }
    }
    // qRgb set every alpha byte to 255, so the same words read as opaque RGB32.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return true;
}

void unpremultiplyInPlace(QImage &image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qUnpremultiply(row[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32);
}

} // namespace zuvo
