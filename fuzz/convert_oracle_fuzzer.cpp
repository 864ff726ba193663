// A conversion's weighing against what it really holds. Every input the
// gate accepts at up to a megapixel is converted to each output format at a
// small width, into a file, with the sanitizer allocator's hooks counting
// the live heap from just before convertImage to its return; a conversion
// whose live heap ever goes past what the comparison allows over what it
// was weighed at before its work (conversionNeeds: the decode, the scaled
// copy and the encoder, for the transparency the header states; then
// heldWithinReservation in support/decodepeak.h: a sixteenth more and the
// coders' fixed state, measured here at the start on tiny pictures) is a
// finding, reported at the very allocation that crossed the line.
//
// At exit it prints its closing line: runs, inputs a second and the
// conversion that came nearest its limit.

#include "fuzzsupport.h"

#include "features/converter/domain/imageconversion.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "support/decodepeak.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QTemporaryDir>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

using namespace zuvo;

namespace {

// The pictures converted: a megapixel at most, by the header's own size,
// each to this width at most (the scale is a whole percent).
constexpr qint64 kMaxPixels = 1024 * 1024;
constexpr int kOutputWidth = 256;

constexpr OutputFormat kFormats[] = {OutputFormat::jpg,  OutputFormat::png, OutputFormat::bmp,
                                     OutputFormat::webp, OutputFormat::gif, OutputFormat::tiff};

std::atomic<bool> armed{false};
std::atomic<qint64> live{0};
std::atomic<qint64> peak{0};
std::atomic<qint64> allowed{0};
// What the current conversion is, for the report.
const char *currentFormat = "";
QSize currentSize;
int currentScale = 100;
qint64 currentNeeds = 0;
qint64 currentFixed = 0;

std::map<OutputFormat, qint64> fixedStates;
QTemporaryDir *outputs = nullptr;

[[noreturn]] void overrun(qint64 now, size_t size)
{
    armed.store(false);
    char line[640];
    const int n = std::snprintf(line, sizeof line,
                                "==oracle== a conversion held more than it was weighed at: a %d x %d picture to %s "
                                "at %d %% held %lld bytes on its heap at an allocation of %zu bytes; weighed %lld, "
                                "allowed %lld (a sixteenth more and the coders' fixed state of %lld)\n",
                                currentSize.width(), currentSize.height(), currentFormat, currentScale,
                                static_cast<long long>(now), size, static_cast<long long>(currentNeeds),
                                static_cast<long long>(test::allowedPeak(currentNeeds, currentFixed)),
                                static_cast<long long>(currentFixed));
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
    if (!armed.load(std::memory_order_relaxed) || !__sanitizer_get_ownership(block))
        return;
    live.fetch_sub(qint64(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

const char *labelOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::jpg:
        return "JPG";
    case OutputFormat::png:
        return "PNG";
    case OutputFormat::bmp:
        return "BMP";
    case OutputFormat::webp:
        return "WebP";
    case OutputFormat::gif:
        return "GIF";
    case OutputFormat::tiff:
        return "TIFF";
    }
    return "";
}

ConversionRequest requestFor(const QByteArray &bytes, OutputFormat format, int scale)
{
    ConversionRequest request{bytes, format, 75, scale, false};
    request.outputPath = outputs->filePath(QStringLiteral("out"));
    return request;
}

// The live heap's peak over one conversion, held to `limit`.
qint64 conversionPeak(const ConversionRequest &request, qint64 limit, ConversionResult *result)
{
    live.store(0);
    peak.store(0);
    allowed.store(limit);
    armed.store(true);
    *result = convertImage(request);
    armed.store(false);
    return peak.load();
}

// For the closing line.
qint64 runs = 0;
qint64 conversions = 0;
QElapsedTimer runningFor;
double nearest = -1; // the largest share of its limit a conversion held
QByteArray nearestWhat;

void convertCounted(const QByteArray &bytes, OutputFormat format, QSize size, int scale)
{
    const ConversionRequest request = requestFor(bytes, format, scale);
    const qint64 needs = conversionNeeds(request);
    if (needs <= 0)
        return; // refused from its header
    currentFormat = labelOf(format);
    currentNeeds = needs;
    currentFixed = fixedStates[format];
    const qint64 limit = test::allowedPeak(needs, currentFixed);
    ConversionResult result;
    const qint64 held = conversionPeak(request, limit, &result);
    ++conversions;
    if (const double share = double(held) / double(limit); share > nearest) {
        nearest = share;
        nearestWhat = QByteArray("a ") + QByteArray::number(size.width()) + " x " + QByteArray::number(size.height())
                      + " " + test::pictureFormat(bytes) + " to " + labelOf(format) + ": held "
                      + QByteArray::number(held) + " of " + QByteArray::number(needs) + " weighed ("
                      + QByteArray::number(double(held) / double(needs), 'f', 2) + " times)";
    }
}

int scaleFor(QSize upright)
{
    return std::clamp(kOutputWidth * 100 / std::max(1, upright.width()), 1, 100);
}

// Loads what the first conversion of each format loads once, then measures
// each output format's fixed state: the most any tiny picture, opaque or
// not, held over its weight.
void warmUp()
{
    QImage clear(kOutputWidth, 8, QImage::Format_ARGB32);
    clear.fill(QColor(30, 60, 90, 120));
    QImage opaque(kOutputWidth, 8, QImage::Format_RGB32);
    opaque.fill(QColor(200, 60, 30));
    QList<QByteArray> tiny;
    for (const QImage &image : {clear, opaque}) {
        for (const char *format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (QImageWriter(&buffer, format).write(image))
                tiny.append(bytes);
        }
    }
    for (int pass = 0; pass < 2; ++pass) { // the first loads what it loads once
        for (const QByteArray &bytes : tiny) {
            for (const OutputFormat format : kFormats) {
                const ConversionRequest request = requestFor(bytes, format, 100);
                ConversionResult result;
                const qint64 held = conversionPeak(request, LLONG_MAX, &result);
                if (pass == 1)
                    fixedStates[format] = std::max(fixedStates[format], held - conversionNeeds(request));
            }
        }
    }
    for (const OutputFormat format : kFormats)
        std::fprintf(stderr, "==oracle== fixed state of conversions to %s: %lld bytes\n",
                     labelOf(format), static_cast<long long>(fixedStates[format]));
}

struct ClosingLine {
    ~ClosingLine()
    {
        delete outputs;
        if (!runningFor.isValid())
            return;
        const double seconds = std::max(1e-3, double(runningFor.elapsed()) / 1000);
        std::fprintf(stderr,
                     "==oracle== %lld runs (%lld conversions) in %.0f s, %.1f inputs/s; nearest its limit: %.0f%% (%s)\n",
                     static_cast<long long>(runs), static_cast<long long>(conversions), seconds,
                     double(runs) / seconds, nearest * 100, nearestWhat.isEmpty() ? "none" : nearestWhat.constData());
    }
} closingLine;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    outputs = new QTemporaryDir; // left behind only by a finding's abort
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    warmUp();
    runningFor.start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ++runs;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QSize upright = readImageSize(bytes);
    if (!upright.isValid() || qint64(upright.width()) * upright.height() > kMaxPixels)
        return 0;
    currentSize = upright;
    currentScale = scaleFor(upright);
    for (const OutputFormat format : kFormats)
        convertCounted(bytes, format, upright, currentScale);
    return 0;
}
