// The picture gate's count against what a decode really holds. For every
// input the gate accepts at up to a megapixel (small enough for thousands of
// runs a second), each target is decoded with the sanitizer allocator's
// hooks counting the live heap from just before decodeImage to its return;
// a decode whose live heap ever goes past what the gate reserved for it
// (imageDecodeCost) plus kSlackBytes is a finding, reported at the very
// allocation that crossed the line. The returned picture's pixels count as
// held: they are inside the reservation.
//
// Unlike the budget-limited image target, an undercount of two times is
// found here, whatever the budget: the limit is the gate's own count.

#include "fuzzsupport.h"

#include "pictures/imagecodec.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QList>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zuvo;

namespace {

// The pictures decoded: a megapixel at most (a 1024 x 1024 lossless WebP is
// one), by the header's own size.
constexpr qint64 kMaxPixels = 1024 * 1024;

// What a decode may hold beyond its reservation: the decoders' own state,
// which no reservation models and which does not grow with the picture at
// these sizes (libjpeg's tables and row groups, zlib's window, libpng's
// rows, libtiff's directory, libwebp's prefix tables for a few groups, Qt's
// handler objects), and one copy of an input of up to 256 KB (the PNG reader
// drops text chunks from a copy). On the seeds (megapixel photos among them)
// honest decodes come within about 100 KB of their reservation. An
// undercount that matters is larger: a megapixel of 32-bit pixels is 4 MB.
constexpr qint64 kSlackBytes = 1024 * 1024;

std::atomic<bool> armed{false};
std::atomic<qint64> live{0};
std::atomic<qint64> peak{0};
std::atomic<qint64> allowed{0};
// What the current decode is, for the report.
const char *currentTarget = "";
qint64 currentCost = 0;
QSize currentSize;

// The largest excess over the reservation any decode showed, for the
// closing line: how near the count runs to the truth.
qint64 closestExcess = LLONG_MIN;
const char *closestTarget = "";

[[noreturn]] void overrun(qint64 now, size_t size)
{
    armed.store(false);
    char line[512];
    const int n = std::snprintf(line, sizeof line,
                                "==oracle== a decode held more than the gate reserved: %s of a %d x %d picture held "
                                "%lld bytes on its heap at an allocation of %zu bytes; reserved %lld (+ %lld slack)\n",
                                currentTarget, currentSize.width(), currentSize.height(), static_cast<long long>(now),
                                size, static_cast<long long>(currentCost), static_cast<long long>(kSlackBytes));
    if (n > 0)
        (void)!write(STDERR_FILENO, line, size_t(std::min<int>(n, sizeof line - 1)));
    __sanitizer_print_stack_trace();
    std::abort();
}

void onMalloc(const volatile void *, size_t size)
{
    if (!armed.load(std::memory_order_relaxed))
        return;
    const qint64 now = live.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    if (now > allowed.load(std::memory_order_relaxed))
        overrun(now, size);
}

void onFree(const volatile void *block)
{
    // A block from before the decode (a cache it trims) counts down too: the
    // count is what the decode added, never below what it holds.
    if (!armed.load(std::memory_order_relaxed) || !__sanitizer_get_ownership(block))
        return;
    live.fetch_sub(qint64(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

struct Target {
    const char *name;
    ImageTarget target;
};

const Target kTargets[] = {
    {"the full decode", ImageTarget::full()},
    {"the 220-pixel row preview", ImageTarget::width(220).asPreview()},
    {"the 37-pixel thumbnail", ImageTarget::longestSide(37).asPreview()},
};

void decodeCounted(const QByteArray &bytes, const Target &target, QSize size)
{
    const qint64 cost = imageDecodeCost(bytes, target.target);
    currentTarget = target.name;
    currentCost = cost;
    currentSize = size;
    live.store(0);
    peak.store(0);
    allowed.store(cost + kSlackBytes);
    armed.store(true);
    {
        const std::optional<QImage> decoded = decodeImage(bytes, target.target);
        armed.store(false); // its pixels were counted while it was made
    }
    if (const qint64 excess = peak.load() - cost; excess > closestExcess) {
        closestExcess = excess;
        closestTarget = target.name;
    }
}

// Loads what the first decode of each format loads once (Qt's plugins, their
// libraries' static tables), so that no decode counts it.
void warmUp()
{
    QImage tiny(16, 12, QImage::Format_ARGB32);
    tiny.fill(QColor(30, 60, 90, 200));
    QList<QByteArray> pictures;
    for (const char *format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
        for (const bool variant : {false, true}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (variant) {
                writer.setQuality(100);           // lossless WebP
                writer.setProgressiveScanWrite(true); // progressive JPEG
                writer.setCompression(1);         // LZW TIFF
            }
            writer.write(variant && qstrcmp(format, "png") == 0 ? tiny.convertToFormat(QImage::Format_Indexed8)
                                                                 : tiny);
            pictures.append(bytes);
        }
    }
    pictures.append(QByteArray("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35));
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &bytes : pictures) {
            for (const Target &target : kTargets)
                decodeImage(bytes, target.target);
        }
    }
}

struct ClosingLine {
    ~ClosingLine()
    {
        if (closestExcess != LLONG_MIN)
            std::fprintf(stderr, "==oracle== closest decode: %lld bytes over its reservation (%s); slack %lld\n",
                         static_cast<long long>(closestExcess), closestTarget, static_cast<long long>(kSlackBytes));
    }
} closingLine;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    warmUp();
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QSize upright = readImageSize(bytes);
    if (!upright.isValid() || qint64(upright.width()) * upright.height() > kMaxPixels)
        return 0;
    for (const Target &target : kTargets)
        decodeCounted(bytes, target, upright);
    return 0;
}
