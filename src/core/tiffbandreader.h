#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A TIFF's first page read at a smaller size with libtiff, from memory: a
// row, a strip or a row of tiles at a time, each averaged into the answer as
// it is read, so a page of any size costs a band and the answer. Only the
// picture gate (imagecodec) calls these: it costs the read from the plan and
// reserves it first. libtiff's messages are kept for the reason, never
// printed. Any thread.
namespace zuvo {

struct TiffBandPlan {
    QSize size; // the first page, as stored
    // What the read holds beside its answer: libtiff's decoded row, strip or
    // tiles, the band as 32-bit pixels, the codec's state, the averaging.
    qint64 readingBytes = 0;
};

// How the first page of `bytes` reads into `to`; nothing when libtiff cannot
// read it in bands (a layout its RGBA reader does not handle, one strip or
// row of tiles too large for a band, a directory it refuses). Never throws.
std::optional<TiffBandPlan> planTiffBands(const QByteArray &bytes, QSize to);

// The first page averaged into `to` as stored (not turned by its
// orientation), Format_ARGB32_Premultiplied, with its ICC colour space and
// its resolution. Nothing, and libtiff's reason in `whyNot`, when the data
// is damaged. Throws std::bad_alloc when a buffer cannot be allocated.
std::optional<QImage> readTiffBands(const QByteArray &bytes, QSize to, QString *whyNot);

} // namespace zuvo
