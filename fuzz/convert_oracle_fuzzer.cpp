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
#include "heapwatch.h"

#include "features/converter/domain/imageconversion.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "support/decodepeak.h"
#include "support/imagefixtures.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

using namespace zuvo;

namespace {

// The pictures converted: a megapixel at most, by the header's own size,
// each to this width at most (the scale is a whole percent).
constexpr qint64 kMaxPixels = 1024 * 1024;
constexpr int kOutputWidth = 256;

constexpr OutputFormat kFormats[] = {OutputFormat::jpg,  OutputFormat::png, OutputFormat::bmp,
                                     OutputFormat::webp, OutputFormat::gif, OutputFormat::tiff};

// What the current conversion is, for the report.
const char *currentFormat = "";
QSize currentSize;
int currentScale = 100;
qint64 currentNeeds = 0;
qint64 currentFixed = 0;

QHash<QByteArray, qint64> decoderStates; // by the picture's format
std::map<OutputFormat, qint64> encoderStates;
std::unique_ptr<QTemporaryDir> outputs; // left behind only by a finding's abort

int overrunLine(char *line, size_t room, qint64 now, size_t size)
{
    return std::snprintf(line, room,
                         "==oracle== a conversion held more than it was weighed at: a %d x %d picture to %s "
                         "at %d %% held %lld bytes on its heap at an allocation of %zu bytes; weighed %lld, "
                         "allowed %lld (a sixteenth more and the decoder's and encoder's fixed state of %lld)\n",
                         currentSize.width(), currentSize.height(), currentFormat, currentScale,
                         static_cast<long long>(now), size, static_cast<long long>(currentNeeds),
                         static_cast<long long>(test::allowedPeak(currentNeeds, currentFixed)),
                         static_cast<long long>(currentFixed));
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

qint64 conversionPeak(const ConversionRequest &request, qint64 limit, ConversionResult *result)
{
    return fuzz::heapPeak([&] { *result = convertImage(request); }, limit);
}

fuzz::ClosingLine closingLine("conversions");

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
    closingLine.count(held, limit, [&] {
        return QByteArray("a ") + QByteArray::number(size.width()) + " x " + QByteArray::number(size.height()) + " "
               + test::pictureFormat(bytes) + " to " + labelOf(format) + ": held " + QByteArray::number(held) + " of "
               + QByteArray::number(needs) + " weighed (" + QByteArray::number(double(held) / double(needs), 'f', 2)
               + " times)";
    });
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
        return fuzz::heapPeak([&] { decodeImage(bytes, target); }, LLONG_MAX);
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    outputs = std::make_unique<QTemporaryDir>();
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
    if (!upright.isValid() || qint64(upright.width()) * upright.height() > kMaxPixels)
        return 0;
    currentSize = upright;
    currentScale = scaleFor(upright);
    for (const OutputFormat format : kFormats)
        convertCounted(bytes, format, upright, currentScale);
    return 0;
}
