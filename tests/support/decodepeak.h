#pragma once

#include "pictures/imagecodec.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>

#include <functional>

// The picture gate's reservation against what a decode really holds: the
// one comparison the fuzzing oracle and the peak test both make, the
// pictures of every layout both decode, and the targets they decode them at.
namespace zuvo::test {

// What a decode may hold above what the gate reserved for it: its decoder's
// fixed state (libjpeg's tables, zlib's window, libtiff's directory, Qt's
// handler objects and each decoder's rows: measured on pictures of each
// layout a few rows high, as it does not grow with the picture's height)
// and a sixteenth of the reservation (the allocator's rounding and buffers
// that grow with the picture). Tight enough that a reader counting half of
// any one extra it holds (an ICC profile, a row of floats, a screen copy, a
// chunk index) is over, where the layout makes that extra a real share.
inline constexpr qint64 kReservationShare = 16;

inline qint64 allowedPeak(qint64 cost, qint64 fixedState)
{
    return cost + cost / kReservationShare + fixedState;
}

inline bool heldWithinReservation(qint64 peak, qint64 cost, qint64 fixedState)
{
    return peak <= allowedPeak(cost, fixedState);
}

struct PeakTarget {
    const char *name;
    ImageTarget target;
};
// The full picture, the converter row's preview, a thumbnail and a scaled
// read of most of the picture (where a scaled read's own copies show).
const QList<PeakTarget> &peakTargets();

struct LayoutPicture {
    QByteArray name;
    QByteArray bytes;
};
// A picture of each layout whose cost its reader counts its own way, at
// `size` (some layouts round it): JPEG baseline and progressive at each
// sampling, of many scans, arithmetic coded; PNG of each colour type and
// depth, interlaced, with text, with a large ICC profile, with large chunks
// nothing reads; GIF; BMP of each depth and run-length; WebP lossy,
// lossless (a palette, many groups of prefix codes), animated, a first
// frame short of the canvas, many chunks; TIFF in strips, tiles, separate
// planes, JPEG inside (one strip, strips, tiles, progressive), Group 4, 16 bits, wide rows of
// floats. Each extra a reader counts beside the pixels grows with `size`'s
// height. The fuzzing oracle's seeds at a megapixel, and a few rows high
// what measures each decoder's fixed state.
QList<LayoutPicture> layoutPictures(QSize size);

// "jpeg", "png", "gif", "bmp", "webp" or "tiff" by the first bytes; "" for
// any other.
QByteArray pictureFormat(const QByteArray &bytes);

// Each format's fixed state: the most a decode of its layouts at 1024 x 16
// held above its reservation at any peak target (never below 0), `peakOf`
// giving a decode's peak.
QHash<QByteArray, qint64> measureFixedStates(const std::function<qint64(const QByteArray &, ImageTarget)> &peakOf);

} // namespace zuvo::test
