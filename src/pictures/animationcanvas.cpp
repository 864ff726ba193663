/*
 * Records what an animation's headers state: the first frame's rectangle, the frame count and the
 * furthest right and bottom edges. accept() checks these against the outer bound and the frame
 * limit. composedOnCanvas then builds the first frame's reduced picture by passing canvas rows one
 * at a time through a BoxAverager.
 */
#include "animationcanvas.h"

#include "boxaverager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace zuvo {

void AnimationCanvas::addFrame(qint64 left, qint64 top, qint64 width, qint64 height)
{
    // frames++ == 0 holds only on the first call, so first keeps the first frame, with each side
    // capped at INT_MAX for QRect.
    if (frames++ == 0)
        first = QRect(int(std::min<qint64>(left, INT_MAX)), int(std::min<qint64>(top, INT_MAX)),
                      int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
    // The edges stay 64-bit, so a frame at offset 65535 with a width of 65535 gives 131070 without
    // wrapping.
    include(left + width, top + height);
}

void AnimationCanvas::include(qint64 right, qint64 bottom)
{
    widest = std::max(widest, right);
    tallest = std::max(tallest, bottom);
}

bool AnimationCanvas::accept(PictureFailure *failure) const
{
    // The size is checked before the count, so a picture that fails both is reported by its size.
    if (exceedsOuterBound(widest, tallest))
        return failTooLarge(failure, widest, tallest);
    if (frames > kMaxAnimationFrames)
        return failWith(failure, ImageRefusal::Kind::tooLarge,
                        QStringLiteral("too large to open on this computer: more than %1 frames").arg(kMaxAnimationFrames),
                        painted);
    return true;
}

qint64 AnimationCanvas::composingBytes(QSize canvas, QSize to)
{
    // A canvas row takes 4 bytes a pixel, so a 1000-wide canvas needs 4000 bytes plus the
    // averager's tables.
    return qint64(canvas.width()) * 4 + BoxAverager::workingBytes(canvas, to);
}

QImage composedOnCanvas(const QImage &frame, QPoint at, QSize canvas, QSize to)
{
    BoxAverager averager(canvas, to);
    if (!averager.isValid())
        return {};
    // The row starts transparent (0) and only the frame's span is written, so the canvas outside
    // the frame stays transparent.
    std::vector<quint32> row(size_t(canvas.width()), 0);
    // placed is the frame clipped to the canvas; the offsets taken from at make a frame partly off
    // the left or top start reading at its first visible pixel.
    const QRect placed = QRect(at, frame.size()) & QRect(QPoint(), canvas);
    for (int y = 0; y < canvas.height(); ++y) {
        const bool inFrame = !placed.isEmpty() && y >= placed.top() && y <= placed.bottom();
        if (inFrame)
            std::memcpy(row.data() + placed.left(),
                        frame.constScanLine(y - at.y()) + qsizetype(placed.left() - at.x()) * 4,
                        size_t(placed.width()) * 4);
        averager.addRow(row.data());
        // After the frame's last row its span is cleared back to 0, so the rows below it are
        // transparent again.
        if (inFrame && y == placed.bottom())
            std::fill_n(row.data() + placed.left(), placed.width(), 0u);
    }
    return averager.finish();
}

} // namespace zuvo
