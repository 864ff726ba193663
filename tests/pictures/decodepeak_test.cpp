// The gate's reservation for each decode against what the decode really
// held on the heap, counted block by block by the allocator this program
// links in place of malloc (support/countingallocator.cpp), with the
// fuzzing oracle's own comparison (support/decodepeak.h).
#include "support/countingallocator.h"
#include "support/decodepeak.h"
#include "support/hostilepictures.h"
#include "support/imagefixtures.h"

#include "features/converter/domain/gifencoder.h"
#include "features/converter/domain/imageconversion.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/webpencoder.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

using namespace zuvo;
using namespace zuvo::test;

namespace {

qint64 peakOfDecode(const QByteArray &bytes, ImageTarget target)
{
    return heapPeakOf([&] { decodeImage(bytes, target); });
}

// One decode's peak against its reservation: within it, and, where
// `halfIsCaught`, over half of it (a reader counting half its cost fails).
void checkDecodePeak(const char *name, const QByteArray &bytes, const PeakTarget &target, qint64 fixedState,
                     bool halfIsCaught)
{
    SCOPED_TRACE(target.name);
    const qint64 cost = imageDecodeCost(bytes, target.target);
    ASSERT_GT(cost, 0) << "refused from its header";
    std::optional<QImage> image;
    QString whyNot;
    const qint64 peak = heapPeakOf([&] { image = decodeImage(bytes, target.target, &whyNot); });
    EXPECT_TRUE(image) << whyNot.toStdString();
    image.reset();
    std::printf("  %-38s %-26s reserved %9lld held %9lld (%3lld%%)\n", name, target.name,
                static_cast<long long>(cost), static_cast<long long>(peak), static_cast<long long>(peak * 100 / cost));
    EXPECT_TRUE(heldWithinReservation(peak, cost, fixedState))
        << peak << " bytes held, " << cost << " reserved, " << allowedPeak(cost, fixedState) << " allowed";
    if (halfIsCaught) {
        EXPECT_FALSE(heldWithinReservation(peak, cost / 2, fixedState))
            << peak << " bytes held would pass half the reservation, " << cost / 2;
    }
}

} // namespace

// Every layout at a megapixel, at every target, holds no more than the
// comparison allows over its reservation (each decoder's fixed state is
// measured first, on the same layouts at a few pixels). And the comparison
// is tight: a full decode whose reader reserved half as much is caught, so
// a reader that halves a part of its cost (a progressive JPEG's
// coefficients, the scaled PNG's spare answer, a BMP's pixels, a PNG's ICC
// profile, a float TIFF's row, GIF's screen copy, WebP's chunk index) fails
// here, and so does one that hands the decoder chunks nothing reads.
TEST(DecodePeak, EveryLayoutHoldsWithinItsReservationAndHalfOfItWouldBeCaught)
{
    const QHash<QByteArray, qint64> fixedStates = measureFixedStates(peakOfDecode);
    for (auto it = fixedStates.cbegin(); it != fixedStates.cend(); ++it)
        std::printf("  fixed state of %-4s %7lld bytes\n", it.key().constData(), static_cast<long long>(it.value()));
    for (const LayoutPicture &picture : layoutPictures({1024, 768})) {
        SCOPED_TRACE(picture.name.constData());
        const qint64 fixedState = fixedStates.value(pictureFormat(picture.bytes));
        for (const PeakTarget &target : peakTargets())
            checkDecodePeak(picture.name.constData(), picture.bytes, target, fixedState,
                            target.target == ImageTarget::full());
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Over the preview share (a quarter of a 256 MB budget), a progressive
// JPEG's preview is drawn from its DC scans, kept at 2 bytes a block in
// place of libjpeg's 128: each such preview holds within its reservation,
// and a reservation that left out half of it would be caught.
TEST(DecodePeak, APreviewFromTheDcScansHoldsWithinItsReservation)
{
    const qint64 fixedState = measureFixedStates(peakOfDecode).value("jpeg");
    const qint64 oldCapacity = ImageMemoryBudget::process().capacity();
    ImageMemoryBudget::process().setCapacity(256LL << 20);
    const struct {
        const char *name;
        QByteArray bytes;
    } pictures[] = {
        {"progressive 64 MP at 4:2:0", photoJpeg({8000, 8000}, PhotoJpegCoding{.progressive = true})},
        {"progressive 24 MP at 4:4:4", photoJpeg({6000, 4000}, PhotoJpegCoding{.progressive = true, .fullChroma = true})},
        {"arithmetic progressive 36 MP at 4:2:2",
         photoJpeg({6000, 6000}, PhotoJpegCoding{.arithmetic = true, .progressive = true, .lumaSampling = {2, 1}})},
    };
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.name);
        QList<PeakTarget> targets;
        for (const PeakTarget &target : peakTargets()) {
            if (target.target.preview)
                targets.append(target);
        }
        targets.append({"a 1200-pixel view, drawn larger", ImageTarget::longestSide(1200).asPreview()});
        for (const PeakTarget &target : targets)
            checkDecodePeak(picture.name, picture.bytes, target, fixedState, true);
    }
    ImageMemoryBudget::process().setCapacity(oldCapacity);
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// Previews take their cheapest read whatever the budget, and hold within
// what it reserves: a progressive JPEG previewed at an eighth or less a side
// from its DC scans (at the default budget too, where its exact read fits
// the share); a JPEG TIFF of one strip, or of the whole 8000² page, read at
// libjpeg's scale a row at a time, no strip held (refused at both budgets,
// or reserving a whole strip, when it was read at full size); its full
// decode a row at a time too. A view drawn larger than the DC scans give is
// read exactly where that fits the share, from the DC scans where not.
TEST(DecodePeak, PreviewsTakeTheirCheapestReadAtEveryBudgetAndHoldWithinIt)
{
    const QHash<QByteArray, qint64> fixedStates = measureFixedStates(peakOfDecode);
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 oldCapacity = budget.capacity();
    // 120 MB of coefficients: over the share at 256 MB, within it at 2 GB.
    const QByteArray progressive =
        photoJpeg({5000, 4000}, PhotoJpegCoding{.quality = 50, .progressive = true, .fullChroma = true});
    const QByteArray oneStrip = fixtures::tiffJpegSharedPieces({4000, 3000}, {4000, 3000}, false, 1);
    const QByteArray wholePage = fixtures::tiffJpegSharedPieces({8000, 8000}, {8000, 8000}, false, 1);
    const ImageTarget row = ImageTarget::width(220).asPreview();
    const ImageTarget view = ImageTarget::longestSide(1200).asPreview();
    const struct {
        const char *name;
        const QByteArray &bytes;
        qint64 budgetMb;
        ImageTarget target;
        qint64 leastReservedMb;
        qint64 mostReservedMb; // the cheapest read's
    } cases[] = {
        {"progressive 20 MP, the row's preview at 512 MB", progressive, 512, row, 0, 6},
        {"progressive 20 MP, the row's preview at 256 MB", progressive, 256, row, 0, 6},
        {"progressive 20 MP, a 1200-pixel view at 256 MB", progressive, 256, view, 0, 12},
        {"progressive 20 MP, a 1200-pixel view at 2 GB", progressive, 2048, view, 100, 140},
        {"12 MP JPEG TIFF in one strip, the row's preview", oneStrip, 512, row, 0, 4},
        {"12 MP JPEG TIFF in one strip, the full picture", oneStrip, 512, ImageTarget::full(), 45, 52},
        {"8000² JPEG TIFF in one strip, the row's preview at 256 MB", wholePage, 256, row, 0, 4},
        {"8000² JPEG TIFF in one strip, the row's preview at 512 MB", wholePage, 512, row, 0, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        budget.setCapacity(c.budgetMb << 20);
        const qint64 cost = imageDecodeCost(c.bytes, c.target);
        EXPECT_GE(cost, c.leastReservedMb << 20);
        EXPECT_LE(cost, c.mostReservedMb << 20);
        checkDecodePeak(c.name, c.bytes, {"", c.target}, fixedStates.value(pictureFormat(c.bytes)),
                        c.target == ImageTarget::full());
    }
    // The preview's own read, not the exact one: the exact read of the same
    // size holds every coefficient.
    budget.setCapacity(512LL << 20);
    ImageTarget exactRow = row;
    exactRow.preview = false;
    EXPECT_GT(imageDecodeCost(progressive, exactRow), 20 * imageDecodeCost(progressive, row));
    budget.setCapacity(oldCapacity);
    EXPECT_EQ(budget.inUse(), 0);
}

// A PDF page's JPEG is encoded beside its picture. With the budget no
// larger than the page's decode, picture and JPEG together hold no more
// than the decode may over its reservation (the JPEG goes to a file past
// what the budget spares, and is read back once the picture is freed),
// where the same JPEG kept in memory would be over.
TEST(DecodePeak, APageJpegBesideItsPictureStaysWithinTheBudget)
{
    std::mt19937 random(7);
    // Noise: what a coder codes at its largest.
    const auto noisePng = [&](QSize size) {
        return pngPicture(size, PngFormat{.colourType = 2}, [&random, width = size.width()](int) {
            QByteArray row(qsizetype(width) * 3, Qt::Uninitialized);
            for (char &byte : row)
                byte = char(random());
            return row;
        });
    };
    const auto pdfOf = [](const QByteArray &png) {
        const std::optional<QByteArray> pdf = imagesToPdf({{png}});
        return pdf ? qint64(pdf->size()) : -1;
    };
    // The fixed state (the coders' tables and windows, the PDF around the
    // JPEG), from a few rows with room to spare.
    const QByteArray few = noisePng({2048, 16});
    const qint64 fixedState =
        std::max<qint64>(0, heapPeakOf([&] { pdfOf(few); }) - imageDecodeCost(few, ImageTarget::full()));
    const QByteArray picture = noisePng({2048, 1536});
    const qint64 reserved = imageDecodeCost(picture, ImageTarget::full());
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 oldCapacity = budget.capacity();
    budget.setCapacity(reserved);
    qint64 made = -1;
    const qint64 peak = heapPeakOf([&] { made = pdfOf(picture); });
    budget.setCapacity(oldCapacity);
    ASSERT_GT(made, 0);
    std::printf("  reserved %9lld held %9lld (%3lld%%), fixed %7lld, PDF %8lld\n", static_cast<long long>(reserved),
                static_cast<long long>(peak), static_cast<long long>(peak * 100 / reserved),
                static_cast<long long>(fixedState), static_cast<long long>(made));
    EXPECT_TRUE(heldWithinReservation(peak, reserved, fixedState))
        << peak << " bytes held, " << allowedPeak(reserved, fixedState) << " allowed";
    EXPECT_FALSE(heldWithinReservation(reserved + made, reserved, fixedState))
        << "the JPEG is too small to show it: " << made << " bytes";
    EXPECT_EQ(budget.inUse(), 0);
}

// A PDF of photos holds their JPEGs once while it is saved: each stream
// leaves the document as it goes into the file, which grows by what each
// object adds. A file made its full size beside the document's copies held
// them twice.
TEST(DecodePeak, APdfOfPhotosHoldsTheirJpegsOnceWhileItIsSaved)
{
    constexpr qint64 kFixed = 1024 * 1024; // the pages, the file's room, the allocator's rounding
    QList<QByteArray> jpegs;
    qint64 total = 0;
    qint64 largest = 0;
    for (int i = 0; i < 8; ++i) {
        jpegs << photoJpeg({1024 + 64 * i, 768}, PhotoJpegCoding{.quality = 95, .noise = true});
        total += jpegs.last().size();
        largest = std::max<qint64>(largest, jpegs.last().size());
    }
    qint64 saved = -1;
    const qint64 peak = heapPeakOf([&] {
        pdf::PdfWriterDocument document;
        for (const QByteArray &jpeg : jpegs) {
            // The document's own copy, as a page's encoder hands it over.
            const pdf::PdfImage image = document.addJpeg(QByteArray(jpeg.constData(), jpeg.size()));
            const QRectF box(0, 0, image.width, image.height);
            document.addPage({box.width(), box.height(), {}}).drawImage(image, box);
        }
        saved = document.save().size();
        EXPECT_THROW(document.save(), std::logic_error) << "its streams are in the file already";
    });
    std::printf("  JPEGs %9lld (largest %8lld), held %9lld, PDF %9lld\n", static_cast<long long>(total),
                static_cast<long long>(largest), static_cast<long long>(peak), static_cast<long long>(saved));
    ASSERT_GT(saved, total);
    EXPECT_LE(peak, total + largest + kFixed) << "the JPEGs held twice";
    EXPECT_GT(2 * total, total + largest + kFixed) << "the JPEGs are too few to show it";
}

namespace {

// A cut-out: opaque within an ellipse, a soft edge, clear outside; colours
// of a photo.
QImage cutOut(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray rgb = photoRow(y, size.width(), 3);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double dx = (x - size.width() / 2.0) / (size.width() * 0.4);
            const double dy = (y - size.height() / 2.0) / (size.height() * 0.4);
            const double edge = (std::sqrt(dx * dx + dy * dy) - 1) * 40;
            const int alpha = std::clamp(int(255 - edge * 255), 0, 255);
            line[x] = qRgba(uchar(rgb[3 * x]), uchar(rgb[3 * x + 1]), uchar(rgb[3 * x + 2]), alpha);
        }
    }
    return image;
}

bool hasTransparency(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

QByteArray losslessWebp(const QImage &image)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    uint8_t *out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(straight.constBits(), straight.width(), straight.height(),
                                               int(straight.bytesPerLine()), &out);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

struct AlphaPicture {
    const char *name;
    QByteArray bytes;
    bool transparent;   // what its header states
    bool shows = transparent; // what its pixels show
};

// Each format's ways of stating transparency, and of stating none.
QList<AlphaPicture> alphaPictures(QSize size)
{
    const QImage cut = cutOut(size);
    const QImage opaque = cut.convertToFormat(QImage::Format_RGB32);
    QImage palette = cut.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither);
    QImage grey = opaque.convertToFormat(QImage::Format_Grayscale8);
    QByteArray lossyAlpha;
    {
        QBuffer buffer(&lossyAlpha);
        buffer.open(QIODevice::WriteOnly);
        encodeWebp(cut.convertToFormat(QImage::Format_ARGB32), 80, &buffer);
    }
    return {
        {"PNG RGBA", encodedImage(cut, "png"), true},
        {"PNG palette with tRNS", encodedImage(palette, "png"), true},
        {"PNG grey", encodedImage(grey, "png"), false},
        {"WebP lossy with ALPH", lossyAlpha, true},
        {"WebP lossless with alpha", losslessWebp(cut), true},
        {"WebP lossless opaque", losslessWebp(opaque), false},
        {"TIFF with an alpha sample", encodedImage(cut, "tiff"), true},
        {"TIFF of float RGBA, all opaque", floatTiff(size, 4, 1), true, false},
        {"GIF with a transparent colour", encodeGif(cut), true},
        {"GIF opaque", encodeGif(opaque), false},
        {"JPEG", photoJpeg(size), false},
        {"BMP", encodedImage(opaque, "bmp"), false},
    };
}

} // namespace

// A conversion is weighed once, from the header: the one part of its
// weight the decoded pixels could change, the transparency the WebP and
// TIFF encoders are weighed for, is what the pixels show for every format's
// way of stating it (first answer, last answer; a header may state alpha
// no pixel uses, never the reverse), and no conversion holds more
// than it was weighed at, beyond the comparison's slack and the coders'
// fixed state (measured on the same pictures a few rows high).
TEST(DecodePeak, AConversionIsWeighedOnceAndHoldsWithinItsWeight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<OutputFormat> formats = {OutputFormat::jpg,  OutputFormat::png, OutputFormat::bmp,
                                         OutputFormat::webp, OutputFormat::gif, OutputFormat::tiff};
    const auto requestFor = [&](const QByteArray &bytes, OutputFormat format) {
        ConversionRequest request{bytes, format, 90, 100, false};
        request.outputPath = dir.filePath(QStringLiteral("out"));
        return request;
    };
    const auto peakOf = [](const ConversionRequest &request) {
        bool failed = true;
        const qint64 peak = heapPeakOf([&] { failed = convertImage(request).failed; });
        EXPECT_FALSE(failed);
        return peak;
    };
    // Each output format's fixed state, the most over its weight of any
    // picture a few rows high.
    std::map<OutputFormat, qint64> fixedStates;
    for (const AlphaPicture &few : alphaPictures({640, 8})) {
        for (const OutputFormat format : formats) {
            const ConversionRequest request = requestFor(few.bytes, format);
            fixedStates[format] = std::max(fixedStates[format], peakOf(request) - conversionNeeds(request));
        }
    }
    for (const AlphaPicture &picture : alphaPictures({640, 480})) {
        SCOPED_TRACE(picture.name);
        const ImageDecodeWeight weight = weighImageDecode(picture.bytes);
        const std::optional<QImage> decoded = decodeImage(picture.bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(weight.alpha, picture.transparent);
        EXPECT_EQ(hasTransparency(*decoded), picture.shows);
        for (const OutputFormat format : formats) {
            SCOPED_TRACE(formatInfo(format).label.toStdString());
            const ConversionRequest request = requestFor(picture.bytes, format);
            const qint64 needs = conversionNeeds(request);
            const qint64 peak = peakOf(request);
            std::printf("  %-30s to %-4s weighed %9lld held %9lld (%3lld%%)\n", picture.name,
                        qPrintable(formatInfo(format).label), static_cast<long long>(needs),
                        static_cast<long long>(peak), static_cast<long long>(peak * 100 / needs));
            EXPECT_TRUE(heldWithinReservation(peak, needs, fixedStates[format]))
                << peak << " bytes held, " << needs << " weighed, " << allowedPeak(needs, fixedStates[format])
                << " allowed";
        }
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}
