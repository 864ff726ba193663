// A conversion's weighing against what it really holds. Every input the
// gate accepts at up to a megapixel is converted to each output format at a
// small width, into a file, with the sanitizer allocator's hooks counting
// the live heap from just before convertImage to its return; a conversion
// whose live heap ever goes past what the comparison allows over what it
// was weighed at before its work (conversionNeeds: the decode, the scaled
// copy and the encoder, for the transparency the header states; then
// heldWithinReservation in support/decodepeak.h: a sixteenth more and the
// fixed state of the picture's decoder and of the output's encoder,
// measured here at the start on tiny pictures) is a
// finding, reported at the very allocation that crossed the line.
//
// At exit it prints its closing line: runs, inputs a second and the
// conversion that came nearest its limit.

#include "fuzzsupport.h"

#include "features/converter/domain/imageconversion.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "support/decodepeak.h"
#include "support/imagefixtures.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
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

QHash<QByteArray, qint64> decoderStates; // by the picture's format
std::map<OutputFormat, qint64> encoderStates;
QTemporaryDir *outputs = nullptr;

[[noreturn]] void overrun(qint64 now, size_t size)
{
    armed.store(false);
    char line[640];
    const int n = std::snprintf(line, sizeof line,
                                "==oracle== a conversion held more than it was weighed at: a %d x %d picture to %s "
                                "at %d %% held %lld bytes on its heap at an allocation of %zu bytes; weighed %lld, "
                                "allowed %lld (a sixteenth more and the decoder's and encoder's fixed state of %lld)\n",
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

// The live heap's peak over `work`, held to `limit`.
template <typename Work>
qint64 peakOf(Work work, qint64 limit)
{
    live.store(0);
    peak.store(0);
    allowed.store(limit);
    armed.store(true);
    work();
    armed.store(false);
    return peak.load();
}

qint64 conversionPeak(const ConversionRequest &request, qint64 limit, ConversionResult *result)
{
    return peakOf([&] { *result = convertImage(request); }, limit);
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
    currentFixed = decoderStates.value(test::pictureFormat(bytes)) + encoderStates[format];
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
// each decoder's fixed state on tiny pictures of every layout (as the
// decode oracle does) and each encoder's: the most a conversion of those
// pictures held over its weight and its decoder's.
void warmUp()
{
    const auto decodePeakOf = [](const QByteArray &bytes, ImageTarget target) {
        return peakOf([&] { decodeImage(bytes, target); }, LLONG_MAX);
    };
    test::measureFixedStates(decodePeakOf); // the first decodes load what they load once
    decoderStates = test::measureFixedStates(decodePeakOf);
    QList<QByteArray> tiny;
    for (const QSize size : {QSize(1024, 16), QSize(48, 32), QSize(24, 14)}) { // wide rows, and pictures of a few rows' bytes
        for (const test::LayoutPicture &picture : test::layoutPictures(size))
            tiny.append(picture.bytes);
        // Noise, opaque and not: what a coder's own buffers hold at their
        // largest (LZW's strip grows past its rows).
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
            QImage noise(size, format);
            quint32 state = 1;
            for (int y = 0; y < size.height(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    line[x] = state = state * 1664525u + 1013904223u;
            }
            tiny.append(test::encodedImage(noise, "png"));
        }
    }
    for (int pass = 0; pass < 2; ++pass) { // the first loads what it loads once
        for (const QByteArray &bytes : tiny) {
            for (const OutputFormat format : kFormats) {
                const ConversionRequest request = requestFor(bytes, format, 100);
                ConversionResult result;
                const qint64 held = conversionPeak(request, LLONG_MAX, &result);
                const qint64 over = held - conversionNeeds(request) - decoderStates.value(test::pictureFormat(bytes));
                if (pass == 1)
                    encoderStates[format] = std::max(encoderStates[format], over);
            }
        }
    }
    for (const OutputFormat format : kFormats)
        std::fprintf(stderr, "==oracle== fixed state of the encoder of %s: %lld bytes\n", labelOf(format),
                     static_cast<long long>(encoderStates[format]));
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
