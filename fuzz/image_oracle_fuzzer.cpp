// The picture gate's count against what a decode really holds. For every
// input the gate accepts at up to a megapixel, each target is decoded with
// the sanitizer allocator's hooks counting the live heap from just before
// decodeImage to its return; a decode whose live heap ever goes past what
// the comparison allows over what the gate reserved for it
// (imageDecodeCost, then heldWithinReservation in support/decodepeak.h: a
// sixteenth of the reservation and the decoder's fixed state, measured here at
// the start on tiny pictures of every layout) is a finding, reported at the
// very allocation that crossed the line. The returned picture's pixels count
// as held: they are inside the reservation.
//
// Inputs run to the size a megapixel picture really has (an uncompressed
// 32-bit BMP is 4 MB), so a reader that counts half of what it holds is
// found whatever the format, whatever the budget: the limit is the gate's
// own count. Pictures above a megapixel, up to kMaxPreviewPixels, are
// previewed only (the row's preview and the thumbnail): the reads a large
// picture takes for a look (a progressive JPEG's DC scans, a JPEG TIFF's
// strips and tiles at libjpeg's scale) are held to their count too. At exit
// it prints its closing line: runs, inputs a second and the decode that came
// nearest its limit.

#include "fuzzsupport.h"
#include "heapwatch.h"

#include "pictures/imagecodec.h"
#include "support/decodepeak.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImageWriter>
#include <QList>

#include <climits>
#include <cstdio>
#include <optional>

using namespace zuvo;

namespace {

// The pictures decoded at every target: a megapixel at most (a 1024 x 1024
// lossless WebP is one), by the header's own size; previewed only: 64 MP at
// most (an 8000² JPEG TIFF).
constexpr qint64 kMaxPixels = 1024 * 1024;
constexpr qint64 kMaxPreviewPixels = 8192 * 8192;

// What the current decode is, for the report.
const char *currentTarget = "";
QByteArray currentFormat;
qint64 currentCost = 0;
qint64 currentFixed = 0;
QSize currentSize;

QHash<QByteArray, qint64> fixedStates;

int overrunLine(char *line, size_t room, qint64 now, size_t size)
{
    return std::snprintf(line, room,
                         "==oracle== a decode held more than the gate reserved: %s of a %d x %d %s held "
                         "%lld bytes on its heap at an allocation of %zu bytes; reserved %lld, allowed %lld "
                         "(a sixteenth more and the decoder's fixed state of %lld)\n",
                         currentTarget, currentSize.width(), currentSize.height(), currentFormat.constData(),
                         static_cast<long long>(now), size, static_cast<long long>(currentCost),
                         static_cast<long long>(test::allowedPeak(currentCost, currentFixed)),
                         static_cast<long long>(currentFixed));
}

// The live heap's peak over one decode, held to `limit`.
qint64 decodePeak(const QByteArray &bytes, test::PeakTarget target, qint64 limit)
{
    currentTarget = target.name;
    std::optional<QImage> decoded; // its pixels were counted while it was made
    return fuzz::heapPeak([&] { decoded = decodeImage(bytes, target.target); }, limit);
}

fuzz::ClosingLine closingLine("decodes");

void decodeCounted(const QByteArray &bytes, const test::PeakTarget &target, QSize size)
{
    const qint64 cost = imageDecodeCost(bytes, target.target);
    if (cost <= 0)
        return;
    currentCost = cost;
    currentSize = size;
    const qint64 limit = test::allowedPeak(cost, currentFixed);
    const qint64 held = decodePeak(bytes, target, limit);
    closingLine.count(held, limit, [&] {
        return QByteArray(target.name) + " of a " + QByteArray::number(size.width()) + " x "
               + QByteArray::number(size.height()) + " " + currentFormat + ": held " + QByteArray::number(held)
               + " of " + QByteArray::number(cost) + " reserved ("
               + QByteArray::number(double(held) / double(cost), 'f', 2) + " times)";
    });
}

// Loads what the first decode of each format loads once (Qt's plugins, their
// libraries' static tables), so that no decode counts it; then measures each
// decoder's fixed state on tiny pictures of every layout.
void warmUp()
{
    QImage tiny(16, 12, QImage::Format_ARGB32);
    tiny.fill(QColor(30, 60, 90, 200));
    for (const char *format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, format).write(tiny);
        for (const test::PeakTarget &target : test::peakTargets())
            decodeImage(bytes, target.target);
    }
    const auto peakOf = [](const QByteArray &bytes, ImageTarget target) {
        return decodePeak(bytes, {"the warm-up", target}, LLONG_MAX);
    };
    test::measureFixedStates(peakOf); // the first decodes load what they load once
    fixedStates = test::measureFixedStates(peakOf);
    for (auto it = fixedStates.cbegin(); it != fixedStates.cend(); ++it)
        std::fprintf(stderr, "==oracle== fixed state of %s: %lld bytes\n", it.key().constData(),
                     static_cast<long long>(it.value()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    fuzz::watchHeap(overrunLine);
    warmUp();
    closingLine.start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    closingLine.run();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QSize upright = readImageSize(bytes);
    const qint64 pixels = qint64(upright.width()) * upright.height();
    if (!upright.isValid() || pixels > kMaxPreviewPixels)
        return 0;
    currentFormat = test::pictureFormat(bytes);
    currentFixed = fixedStates.value(currentFormat);
    for (const test::PeakTarget &target : test::peakTargets()) {
        if (pixels <= kMaxPixels || target.target.preview)
            decodeCounted(bytes, target, upright);
    }
    return 0;
}
