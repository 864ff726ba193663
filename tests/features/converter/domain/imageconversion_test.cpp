/*
 * Exercises the image converter against real encoded pictures: convertImage turns one picture into
 * a chosen format, editImage makes quick turns, flips and crops, imagesToPdf joins many pictures
 * into one PDF, and the plain-JPEG transcoder and EXIF helpers sit beneath them. Inputs are built
 * in memory by fixture helpers. Outputs are read back through decodeImage, readImageSize,
 * readExifBlock or the PDF tools to check size, colour, signature and metadata. Two tests change
 * process-wide state, the image memory budget and the codec worker pool, and each gives that state
 * back before it ends.
 */
#include "features/converter/domain/imageconversion.h"
#include "features/converter/domain/jpegtranscode.h"

#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "concurrency/workerpool.h"
#include "support/imagefixtures.h"
#include "support/pdftools.h"
#include "support/tools.h"

#include <QPainter>
#include <QPromise>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// Decodes the bytes and returns their pixel size, or an invalid QSize when decoding fails, so a
// size comparison on unreadable output fails instead of crashing.
QSize decodedSize(const QByteArray &bytes)
{
    const std::optional<QImage> image = decodeImage(bytes);
    return image ? image->size() : QSize();
}

// A PNG with a red left half and a blue right half; the known colours show where a turn, flip or
// crop moved the pixels.
QByteArray flatPng(QSize size) { return encodedImage(halvesImage(size, Qt::red, Qt::blue), "png"); }

// Stored 40 x 20, red left, blue right; shown 20 x 40 with red on top.
QByteArray turnedJpeg()
{
    QImage image = halvesImage({40, 20}, Qt::red, Qt::blue);
    // The description text is a marker: metadata tests search the output bytes for it to prove
    // text fields are not carried over.
    image.setText(QStringLiteral("Description"), QStringLiteral("Secret holiday"));
    // Orientation 6 makes a viewer turn the picture a quarter, so its upright size is 20 x 40.
    return withExifOrientation(encodedImage(image, "jpeg", 95), 6);
}

} // namespace

TEST(ImageConversion, InputThatIsNoPictureFailsInEveryWorker)
{
    const QByteArray junk("this is not a picture at all");
    // Request fields as used throughout: source bytes, output format, quality, scale percent,
    // keep-metadata.
    const ConversionResult converted = convertImage({junk, OutputFormat::png, 90, 100, false});
    EXPECT_TRUE(converted.failed);
    EXPECT_FALSE(converted.bytes.has_value());
    EXPECT_EQ(converted.width, 0);
    EXPECT_FALSE(editImage({junk, ImageEdit::rotateLeft}).has_value());
    // Anywhere in the list: no partial PDF.
    EXPECT_FALSE(imagesToPdf({{flatPng({20, 10}), junk}}).has_value());
    EXPECT_FALSE(imagesToPdf({{junk, flatPng({20, 10})}}).has_value());
    // readImageSize answers unreadable bytes with an invalid size rather than throwing.
    EXPECT_FALSE(readImageSize(junk).isValid());
    // An empty list is a caller error, so it throws instead of returning no PDF.
    EXPECT_THROW(imagesToPdf({}), std::invalid_argument);
}

TEST(ImageConversion, ImagesToPdfTellsWhichImageStoppedIt)
{
    const QByteArray good = flatPng({20, 10});
    const QByteArray junk("this is not a picture at all");
    // A JPEG cut to its first 200 bytes is still recognised as a picture but counts as damaged,
    // unlike junk, which is no picture at all.
    const QByteArray cut = encodedImage(QImage(QSize(40, 30), QImage::Format_RGB32), "jpeg").left(200);
    using Kind = ImageRefusal::Kind;
    const struct {
        QList<QByteArray> images;
        int unreadable;
        Kind why;
    } cases[] = {
        {{good, good}, -1, Kind::none}, {{junk, good}, 0, Kind::notAPicture}, {{good, good, junk}, 2, Kind::notAPicture},
        {{good, cut, junk}, 1, Kind::damaged}, {{good, junk, cut}, 1, Kind::notAPicture},
        // Past the first window of jobs.
        {QList<QByteArray>(40, good) << junk, 40, Kind::notAPicture},
    };
    // The reported index is the earliest bad image in list order, not the first job to fail. With
    // good, cut, junk it is 1 (damaged); swapping the last two still gives 1, now as notAPicture.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unreadable);
        int unreadable = 99;
        // The sentinels 99 and busy differ from every expected value, so each check proves
        // imagesToPdf wrote both outputs, including -1 and none on success.
        ImageRefusal why{Kind::busy, {}};
        const std::optional<QByteArray> pdf = imagesToPdf({c.images}, &unreadable, &why);
        EXPECT_EQ(pdf.has_value(), c.unreadable < 0);
        EXPECT_EQ(unreadable, c.unreadable);
        EXPECT_EQ(why.kind, c.why);
    }
}

TEST(ImageConversion, TransparentPngKeepsAlphaOrGoesOnWhiteByFormat)
{
    // Left half transparent, right half opaque red.
    QImage source(16, 8, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    QPainter(&source).fillRect(QRect(8, 0, 8, 8), Qt::red);
    const QByteArray png = encodedImage(source, "png");
    struct Case {
        OutputFormat format;
        QByteArray magic;
        bool keepsAlpha;
    };
    // Each output must start with its format's well-known file signature; keepsAlpha says whether
    // the transparent half survives or is laid on white.
    const Case cases[] = {
        {OutputFormat::jpg, "\xFF\xD8\xFF", false},
        {OutputFormat::png, "\x89PNG", true},
        {OutputFormat::bmp, "BM", false},
        {OutputFormat::webp, "RIFF", true},
        {OutputFormat::gif, "GIF89a", true},   // re-read keeps the transparency
        {OutputFormat::tiff, QByteArray("II*\0", 4), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(formatInfo(c.format).label.toStdString());
        EXPECT_EQ(formatInfo(c.format).keepsAlpha, c.keepsAlpha);
        const ConversionResult result = convertImage({png, c.format, 90, 100, false});
        ASSERT_FALSE(result.failed);
        EXPECT_TRUE(result.bytes->startsWith(c.magic));
        EXPECT_EQ(QSize(result.width, result.height), QSize(16, 8));
        const std::optional<QImage> back = decodeImage(*result.bytes);
        ASSERT_TRUE(back.has_value());
        // Pixel (2, 2) lies in the transparent half: formats that keep alpha must read back fully
        // transparent, the others white, within 12 per channel.
        EXPECT_TRUE(nearColour(back->pixel(2, 2), c.keepsAlpha ? QColor(0, 0, 0, 0) : QColor(Qt::white), 12))
            << std::hex << back->pixel(2, 2);
        // Pixel (12, 4) lies in the red half, which every format must keep red within 24.
        EXPECT_TRUE(nearColour(back->pixel(12, 4), Qt::red, 24)) << std::hex << back->pixel(12, 4);
    }
}

// A TIFF of four pages: page i is 10 (i + 1) x 8 pixels of one grey; the
// `hugePage` claims 60000 x 60000 instead.
QByteArray fourPageTiff(int hugePage = -1)
{
    QList<TiffPage> pages;
    for (int i = 0; i < 4; ++i) {
        // Page widths 10, 20, 30 and 40, all 8 high.
        const QSize size(10 * (i + 1), 8);
        pages << tiffStrips(size, 3, 8, TiffCompression::none, 8,
                            [=](int) { return QByteArray(size.width() * 3, char(40 + i * 60)); });
        if (i == hugePage) {
            // Only the stated size grows while the strip data stays small; the refusal must report
            // this claimed 60000 x 60000.
            pages.last().size = QSize(60000, 60000);
            pages.last().rowsPerStrip = 60000;
        }
    }
    return tiffFile(pages);
}

TEST(ImageConversion, EveryPageOfATiffBecomesAPageInOrderAndAnImageKeepsTheFirst)
{
    const std::optional<QByteArray> pdf = imagesToPdf({{flatPng({20, 10}), fourPageTiff(), flatPng({8, 4})}});
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pdftools::qpdfProblems(*pdf), QString());
    const QList<tools::PageWords> pages = tools::wordsOf(*pdf);
    QList<QSizeF> sizes;
    for (const tools::PageWords &page : pages)
        sizes << page.size;
    // Page sizes are three quarters of the pixel sizes, in list order: 20 x 10 gives 15 x 7.5, the
    // TIFF's 10 to 40 wide pages give 7.5 to 30 by 6, and 8 x 4 gives 6 x 3.
    EXPECT_EQ(sizes, QList<QSizeF>({{15, 7.5}, {7.5, 6}, {15, 6}, {22.5, 6}, {30, 6}, {6, 3}}));

    // Into a picture format: the first page, as before.
    const ConversionResult converted = convertImage({fourPageTiff(), OutputFormat::png, 90, 100, false});
    ASSERT_FALSE(converted.failed);
    // Converting into a picture format takes only the first TIFF page, 10 x 8.
    EXPECT_EQ(QSize(converted.width, converted.height), QSize(10, 8));

    // A later page refused stops the whole PDF, naming the file it is in.
    int unreadable = -1;
    ImageRefusal why;
    // The huge page is page 2 of the TIFF, but the index reported is the file's place in the list,
    // 1.
    EXPECT_FALSE(imagesToPdf({{flatPng({20, 10}), fourPageTiff(2)}}, &unreadable, &why).has_value());
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(why.kind, ImageRefusal::Kind::tooLarge);
    EXPECT_EQ(why.size, QSize(60000, 60000));
}

TEST(ImageConversion, TiffIsCompressed)
{
    // Qt writes TIFF uncompressed unless told: 2000 x 1500 would be ~9 MB.
    const ConversionResult result = convertImage({flatPng({2000, 1500}), OutputFormat::tiff, 90, 100, false});
    ASSERT_FALSE(result.failed);
    // Two flat colours at 2000 x 1500 must compress far below the raw size; 200,000 bytes is the
    // bound.
    EXPECT_LT(result.bytes->size(), 200'000);
    EXPECT_EQ(decodedSize(*result.bytes), QSize(2000, 1500));
}

TEST(ImageConversion, ScaleIsClampedAndNeverMakesAnEmptySide)
{
    struct Case {
        QSize source;
        int percent;
        QSize expected; // invalid: the failure value
        const char *why;
    };
    // Traces: 0 % becomes 1 %, so 1000 x 10 gives 10 x 0.1 and the height is held at 1. 5000 x 2
    // at 400 % would be 20000 x 8; capping the width at 16000 makes the scale 3.2 and the height
    // 6.4, rounded to 6. 16000 x 1 at 1 % gives 160 x 0.16, kept at 1 high.
    const Case cases[] = {
        {{1000, 10}, 0, {10, 1}, "0 % is 1 %"},
        {{1000, 10}, 1000, {4000, 40}, "1000 % is 400 %"},
        {{5000, 2}, 400, {16000, 6}, "capped at 16000 wide"},
        {{1, 1}, 1, {1, 1}, "1 px at 1 % stays 1 px"},
        {{16000, 1}, 1, {160, 1}, "the height rounds to 0 but stays 1"},
        {{50, 100}, 50, {25, 50}, "aspect kept"},
        {{4000, 6000}, 400, {}, "16000 x 24000 cannot be made: failure, no crash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ConversionResult result = convertImage({flatPng(c.source), OutputFormat::png, 90, c.percent, false});
        // An invalid expected size marks a case that must fail; its output is not checked.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(result.failed);
            continue;
        }
        ASSERT_FALSE(result.failed);
        EXPECT_EQ(QSize(result.width, result.height), c.expected);
        // The encoded header must agree with the width and height the result reports.
        EXPECT_EQ(readImageSize(*result.bytes), c.expected);
    }
}

TEST(ImageConversion, QualityIsClampedAndOnlyForJpeg)
{
    const QByteArray photo = encodedImage(halvesImage({64, 64}, Qt::darkGreen, Qt::yellow), "jpeg", 90);
    // Converts the same photo at scale 100 with the given quality; the result is dereferenced
    // because every case here must succeed.
    auto bytes = [&](OutputFormat format, int quality) {
        return *convertImage({photo, format, quality, 100, false}).bytes;
    };
    // Quality 0 clamps up to 1 and 120 down to 100, so each pair encodes identically; the next
    // line confirms quality really changes JPEG output.
    EXPECT_EQ(bytes(OutputFormat::jpg, 0), bytes(OutputFormat::jpg, 1));
    EXPECT_EQ(bytes(OutputFormat::jpg, 120), bytes(OutputFormat::jpg, 100));
    EXPECT_NE(bytes(OutputFormat::jpg, 1), bytes(OutputFormat::jpg, 100));
    // Formats without a quality setting must ignore it byte for byte.
    for (OutputFormat format : {OutputFormat::png, OutputFormat::bmp, OutputFormat::gif, OutputFormat::tiff})
        EXPECT_EQ(bytes(format, 1), bytes(format, 100)) << formatInfo(format).label.toStdString();
}

// Asked between the steps and while WebP encodes: a stop at any of them
// ends the conversion with no output and every picture's memory given back.
TEST(ImageConversion, AConversionStopsAtWhicheverStepItIsAsked)
{
    const QByteArray photo = encodedImage(halvesImage({400, 300}, Qt::darkGreen, Qt::yellow), "jpeg", 90);
    for (OutputFormat format : {OutputFormat::webp, OutputFormat::jpg}) {
        SCOPED_TRACE(formatInfo(format).label.toStdString());
        int asks = 0;
        const ConversionRequest request{photo, format, 80, 50, false};
        // The first run never stops and counts how often the callback is asked: at least 8 times
        // for WebP, 3 for JPEG.
        ASSERT_FALSE(convertImage(request, [&] { ++asks; return false; }).failed);
        EXPECT_GE(asks, format == OutputFormat::webp ? 8 : 3);
        // Each later run stops at one ask in turn, from the first to the last counted.
        for (int stopAt = 1; stopAt <= asks; ++stopAt) {
            int asked = 0;
            const ConversionResult result = convertImage(request, [&] { return ++asked == stopAt; });
            EXPECT_TRUE(result.failed) << stopAt;
            EXPECT_FALSE(result.bytes.has_value()) << stopAt;
            // After every stopped run the process budget must be fully released, so no decoded
            // picture stays charged.
            EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0) << stopAt;
        }
    }
}

TEST(ImageConversion, ACancelledConversionThatHasNotStartedNeverDecodes)
{
    // Every codec thread held, so the conversion waits its turn.
    QList<std::shared_ptr<QPromise<void>>> gates;
    QList<WorkerFuture<void>> holders;
    // One blocking task per codec thread, each waiting on its own unfinished promise, so a
    // conversion queued next cannot start.
    for (int i = 0; i < WorkerPool::codec().maxThreadCount(); ++i) {
        gates << std::make_shared<QPromise<void>>();
        gates.last()->start();
        holders << runInBackground(WorkerPool::codec(), [gate = gates.last()->future()]() mutable { gate.waitForFinished(); });
    }
    bool encoded = false;
    WorkerFuture<ConversionResult> converting = convertImageInBackground(
        {flatPng({40, 30}), OutputFormat::webp, 80, 100, false, [&](const QImage &, int) {
             encoded = true;
             return QByteArray("RIFF");
         }});
    // Cancelled while still queued; only then are the gates released and the pool drained.
    converting.cancel();
    for (auto &gate : gates)
        gate->finish();
    WorkerPool::codec().waitForDone();
    EXPECT_TRUE(converting.isCanceled());
    // A conversion cancelled before it started yields no result at all, not even a failed one.
    EXPECT_EQ(converting.resultCount(), 0);
    EXPECT_FALSE(encoded);
}

TEST(ImageConversion, AnOutputTheEncoderRefusesIsTheFailureValue)
{
    // Qt's JPEG writer refuses sides above 65,500 pixels.
    const ConversionResult result = convertImage({flatPng({65535, 1}), OutputFormat::jpg, 90, 100, false});
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.bytes.has_value());
    // The refusal describes problems with the source; a refusal by the encoder leaves it at none.
    EXPECT_EQ(result.refusal.kind, ImageRefusal::Kind::none) << "the picture itself was read";

    // A WebP encoder that answers nothing leaves a PNG, named so.
    const ConversionResult kept = convertImage(
        {flatPng({8, 8}), OutputFormat::webp, 90, 100, false, [](const QImage &, int) { return QByteArray(); }});
    ASSERT_FALSE(kept.failed);
    EXPECT_EQ(kept.extension, "png");
    EXPECT_TRUE(kept.bytes->startsWith("\x89PNG"));
}

// The gate's reason comes back with the failure, for the screen to name.
TEST(ImageConversion, ARefusedSourceTellsWhy)
{
    using Kind = ImageRefusal::Kind;
    const QByteArray photo = encodedImage(halvesImage({600, 400}, Qt::red, Qt::blue), "jpeg", 90);
    ImageMemoryBudget &budget = ImageMemoryBudget::process();
    const qint64 capacity = budget.capacity();
    const struct {
        const char *what;
        QByteArray bytes;
        qint64 budget;
        Kind why;
        QSize size;
    } cases[] = {
        {"no picture", "#define icon_width 8\n#define icon_height 8\n", capacity, Kind::notAPicture, {}},
        {"cut short", photo.left(photo.size() / 2), capacity, Kind::damaged, {600, 400}},
        {"over the budget", photo, 512 * 1024, Kind::tooLarge, {600, 400}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        budget.setCapacity(c.budget);
        const ConversionResult result = convertImage({c.bytes, OutputFormat::png, 90, 100, false});
        // The capacity is restored straight after the conversion, so later cases and tests never
        // run with the small budget.
        budget.setCapacity(capacity);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.refusal.kind, c.why);
        // notAPicture has no size to report, so only the other cases check it.
        if (c.size.isValid()) {
            EXPECT_EQ(result.refusal.size, c.size);
        }
    }
}

TEST(ImageConversion, QuickEdits)
{
    // 16:9 of a 1000 square: height 1000 x 9 / 16 = 562.5, rounded to 563; top (1000 - 563) / 2 =
    // 218.5, rounded to 219.
    EXPECT_EQ(_centerCrop({1000, 1000}, 16, 9), QRect(0, 219, 1000, 563));
    EXPECT_EQ(_centerCrop({900, 1600}, 16, 9), QRect(0, 0, 900, 1600)); // portrait takes 9:16
    // 1:1 of 400 x 100 keeps the 100-high side, centred at x = 150.
    EXPECT_EQ(_centerCrop({400, 100}, 1, 1), QRect(150, 0, 100, 100));

    const QByteArray jpeg = encodedImage(halvesImage({1000, 1000}, Qt::red, Qt::blue), "jpeg", 90);
    const QByteArray png = flatPng({900, 1600});
    const QByteArray small = flatPng({300, 200}); // red left, blue right
    struct Case {
        QByteArray source;
        ImageEdit edit;
        QSize size;
        QString extension;
        QPoint redAt; // where the red half ends up
    };
    // The JPEG stays jpg and the PNGs stay png, since edits keep the source's format. Rotating
    // left moves the red left half to the bottom and rotating right moves it to the top; 16:9 of
    // the portrait 900 x 1600 takes 9:16, its whole frame.
    const Case cases[] = {
        {jpeg, ImageEdit::crop16x9, {1000, 563}, "jpg", {10, 280}},
        {png, ImageEdit::crop16x9, {900, 1600}, "png", {10, 10}},
        {small, ImageEdit::rotateLeft, {200, 300}, "png", {100, 290}},
        {small, ImageEdit::rotateRight, {200, 300}, "png", {100, 10}},
        {small, ImageEdit::flipHorizontal, {300, 200}, "png", {290, 100}},
        {small, ImageEdit::flipVertical, {300, 200}, "png", {10, 190}}, // halves are left/right: red stays left
        {small, ImageEdit::cropSquare, {200, 200}, "png", {10, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.edit));
        const std::optional<EditResult> result = editImage({c.source, c.edit});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->extension, c.extension);
        EXPECT_EQ(QSize(result->width, result->height), c.size);
        const std::optional<QImage> back = decodeImage(result->bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), c.size);
        // The red point proves the pixels moved as the edit says, not only that the size changed.
        EXPECT_TRUE(nearColour(back->pixel(c.redAt), Qt::red, 24)) << std::hex << back->pixel(c.redAt);
    }
}

TEST(ImageConversion, ImagesToPdfMakesOnePagePerImageInOrder)
{
    QImage transparent(400, 200, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    // Four pages: a 1200 x 1600 picture, a fully transparent 400 x 200, a tiny 8 x 4 and the
    // EXIF-turned JPEG.
    const QByteArray pdf = *imagesToPdf({{flatPng({1200, 1600}), encodedImage(transparent, "png"),
                                          flatPng({8, 4}), turnedJpeg()}});
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    const QList<tools::PageWords> pages = tools::wordsOf(pdf);
    ASSERT_EQ(pages.size(), 4);
    // Each page is three quarters of its picture in pixels, so 1200 x 1600 gives 900 x 1200.
    EXPECT_EQ(pages[0].size, QSizeF(900, 1200));
    EXPECT_EQ(pages[1].size, QSizeF(300, 150));
    EXPECT_EQ(pages[2].size, QSizeF(6, 3));
    EXPECT_EQ(pages[3].size, QSizeF(15, 30)); // the EXIF-turned photo upright

    // Drawn by another reader: the picture covers the page; transparency is white.
    QTemporaryDir dir;
    const QString path = tools::writeFile(dir, QStringLiteral("out.pdf"), pdf);
    for (int page : {1, 2}) {
        const QString stem = dir.filePath(QStringLiteral("p%1").arg(page));
        // pdftoppm renders just this one page at 9 dpi into a single PNG named after the stem.
        tools::run(QStringLiteral("pdftoppm"), {"-r", "9", "-f", QString::number(page), "-l", QString::number(page),
                                                "-png", "-singlefile", path, stem});
        const QImage shown(stem + QStringLiteral(".png"));
        ASSERT_FALSE(shown.isNull()) << page;
        const int w = shown.width();
        const int h = shown.height();
        if (page == 1) {
            // A red top-left and a blue bottom-right corner show the picture reaches the page
            // edges.
            EXPECT_TRUE(nearColour(shown.pixel(1, 1), Qt::red, 30)) << std::hex << shown.pixel(1, 1);
            EXPECT_TRUE(nearColour(shown.pixel(w - 2, h - 2), Qt::blue, 30)) << std::hex << shown.pixel(w - 2, h - 2);
        } else {
            // Page 2's centre must be white, since its fully transparent picture is flattened onto
            // white.
            EXPECT_TRUE(nearColour(shown.pixel(w / 2, h / 2), Qt::white, 4)) << std::hex << shown.pixel(w / 2, h / 2);
        }
    }
}

// Images to PDF re-encodes plain photos row by row; anything else goes to
// the full decoder, which turns, converts colours and reports damage.
TEST(ImageConversion, OnlyPlainJpegsAreTranscodedRowByRow)
{
    const QByteArray plain = encodedImage(halvesImage({64, 48}, Qt::red, Qt::blue), "jpeg", 95);
    const std::optional<QByteArray> direct = transcodePlainJpeg(plain, 92);
    ASSERT_TRUE(direct.has_value());
    const std::optional<QImage> back = decodeImage(*direct);
    ASSERT_TRUE(back.has_value());
    // The row-by-row path must keep the size and the red-left, blue-right layout.
    EXPECT_EQ(back->size(), QSize(64, 48));
    EXPECT_TRUE(nearColour(back->pixel(4, 24), Qt::red, 24)) << std::hex << back->pixel(4, 24);
    EXPECT_TRUE(nearColour(back->pixel(60, 24), Qt::blue, 24)) << std::hex << back->pixel(60, 24);
    const QByteArray pdf = *imagesToPdf({{plain}});
    EXPECT_EQ(pdftools::qpdfProblems(pdf), QString());
    // 64 x 48 gives a 48 x 36 page that passes qpdf's checks.
    EXPECT_EQ(tools::wordsOf(pdf).value(0).size, QSizeF(48, 36));

    QImage grey(32, 32, QImage::Format_Grayscale8);
    grey.fill(128);
    const struct {
        const char *what;
        QByteArray file;
    } others[] = {
        {"a PNG", flatPng({16, 16})},
        {"an EXIF-turned photo", turnedJpeg()},
        {"a photo cut short", plain.left(plain.size() * 2 / 3)},
        {"a grey JPEG", encodedImage(grey, "jpeg", 90)},
        {"no picture", QByteArray("\xFF\xD8 not really")},
    };
    // Every other kind of input must be declined with nullopt, leaving it to the full decoder.
    for (const auto &c : others)
        EXPECT_FALSE(transcodePlainJpeg(c.file, 92).has_value()) << c.what;
}

TEST(ImageConversion, ImagesToPdfKeepsTheOrderBeyondTheDecodeWindow)
{
    // More pages than codec threads: later pages start while earlier ones are added.
    const int count = 3 * WorkerPool::codec().maxThreadCount() + 1;
    QList<QByteArray> images;
    for (int i = 0; i < count; ++i)
        images << flatPng({4 * (i + 1), 8});
    const std::optional<QByteArray> pdf = imagesToPdf({images});
    ASSERT_TRUE(pdf.has_value());
    const QList<tools::PageWords> pages = tools::wordsOf(*pdf);
    ASSERT_EQ(pages.size(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(pages[i].size, QSizeF(3 * (i + 1), 6)) << i;
    // A damaged one late in the list still leaves no partial PDF.
    images[count - 2] = "not a picture";
    EXPECT_FALSE(imagesToPdf({images}).has_value());
}

TEST(ImageConversion, EveryWorkerAnswersAnExifTurnedPhotoUpright)
{
    const QByteArray photo = turnedJpeg();
    // The same turn carried by a PNG's eXIf chunk and a WebP's EXIF chunk.
    const QImage stored = halvesImage({40, 20}, Qt::red, Qt::blue);
    // Orientation 6, as in turnedJpeg, carried here in the other two containers.
    const QByteArray exif = exifBlockWithOrientation(6);
    const std::pair<QByteArray, const char *> sources[] = {
        {photo, "JPEG"},
        {insertExifIntoPng(encodedImage(stored, "png"), exif), "PNG"},
        {webpWithExif(encodedImage(stored, "webp", 100), exif), "WebP"},
    };
    for (const auto &[source, sourceFormat] : sources) {
        for (OutputFormat format : {OutputFormat::jpg, OutputFormat::png, OutputFormat::gif, OutputFormat::tiff}) {
            for (bool keep : {false, true}) {
                SCOPED_TRACE(std::string(sourceFormat) + " to " + formatInfo(format).label.toStdString()
                             + (keep ? " keeping metadata" : ""));
                const ConversionResult result = convertImage({source, format, 90, 100, keep});
                ASSERT_FALSE(result.failed);
                // Every route must report the upright 20 x 40.
                EXPECT_EQ(QSize(result.width, result.height), QSize(20, 40));
                // Read back as a viewer would: a carried orientation would turn it again.
                const std::optional<QImage> back = decodeImage(*result.bytes);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(back->size(), QSize(20, 40));
                EXPECT_TRUE(nearColour(back->pixel(10, 5), Qt::red, 40)) << std::hex << back->pixel(10, 5);
                // With metadata kept, JPEG and PNG outputs carry EXIF with the orientation reset
                // to 1, so pixels already turned are not turned again.
                if (keep && (format == OutputFormat::jpg || format == OutputFormat::png)) {
                    EXPECT_EQ(exifOrientation(readExifBlock(*result.bytes)), 1);
                }
            }
        }
    }
    const std::optional<EditResult> edited = editImage({photo, ImageEdit::flipVertical});
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(QSize(edited->width, edited->height), QSize(20, 40));
    const std::optional<QImage> flipped = decodeImage(edited->bytes);
    ASSERT_TRUE(flipped.has_value());
    // The edit turns the photo upright first, red on top, then flips it, so red ends at the
    // bottom, (10, 35).
    EXPECT_TRUE(nearColour(flipped->pixel(10, 35), Qt::red, 40)) << std::hex << flipped->pixel(10, 35);
}

TEST(ImageConversion, KeepMetadataCarriesExifUprightAndNoTextElse)
{
    const QByteArray photo = turnedJpeg();
    // Precondition: the marker must be in the source, or the absence checks below would prove
    // nothing.
    ASSERT_TRUE(photo.contains("Secret holiday"));
    for (OutputFormat format : {OutputFormat::jpg, OutputFormat::png}) {
        SCOPED_TRACE(formatInfo(format).label.toStdString());
        const QByteArray kept = *convertImage({photo, format, 90, 100, true}).bytes;
        const QByteArray exif = readExifBlock(kept);
        ASSERT_FALSE(exif.isEmpty());
        EXPECT_EQ(exifOrientation(exif), 1);
        EXPECT_FALSE(kept.contains("Secret holiday"));

        const QByteArray dropped = *convertImage({photo, format, 90, 100, false}).bytes;
        // Without keep-metadata, neither the JPEG nor the PNG EXIF chunk name appears anywhere in
        // the output.
        EXPECT_FALSE(dropped.contains("Exif"));
        EXPECT_FALSE(dropped.contains("eXIf"));
        EXPECT_FALSE(dropped.contains("Secret holiday"));
    }
    // A PNG source's eXIf block travels too.
    const QByteArray exifOfPhoto = readExifBlock(photo);
    ASSERT_EQ(exifOrientation(exifOfPhoto), 6);
    const QByteArray pngWithExif = insertExifIntoPng(flatPng({30, 10}), exifOfPhoto);
    const QByteArray fromPng = *convertImage({pngWithExif, OutputFormat::jpg, 90, 100, true}).bytes;
    // A PNG source's eXIf with orientation 6 reaches the JPEG with the orientation reset to 1.
    EXPECT_EQ(exifOrientation(readExifBlock(fromPng)), 1);
}

TEST(ExifBlock, DamagedBlocksAreDroppedNotRead)
{
    // Little-endian: one SHORT entry, orientation 8.
    QByteArray good("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x08\0\0\0\0\0\0\0", 26);
    EXPECT_EQ(exifOrientation(good), 8);
    // withUprightOrientation rewrites the value to 1 within the same block.
    EXPECT_EQ(exifOrientation(withUprightOrientation(good)), 1);

    QByteArray farIfd = good;
    // The four bytes at offset 4 get 0x7FFFFFF0, far beyond the 26-byte block.
    qToLittleEndian<quint32>(0x7FFFFFF0, farIfd.data() + 4);
    QByteArray longType = good;
    longType[12] = 4; // LONG, not SHORT
    // The block cut at 20 bytes, the far offset, the LONG type, a bare "II" and a wrong byte-order
    // mark must each give an empty upright block and orientation 0.
    const QByteArray cases[] = {good.left(20), farIfd, longType, QByteArray("II"), QByteArray("XX\x2a\0\x08\0\0\0", 8)};
    for (const QByteArray &damaged : cases) {
        EXPECT_TRUE(withUprightOrientation(damaged).isEmpty());
        EXPECT_EQ(exifOrientation(damaged), 0);
    }
    // A directory that states more entries than the block holds keeps those
    // that fit, as Qt and ImageMagick read it.
    QByteArray manyEntries = good;
    // The count field at offset 8 is set to 0xFFFF, yet only the one real entry fits.
    qToLittleEndian<quint16>(0xFFFF, manyEntries.data() + 8);
    EXPECT_EQ(exifOrientation(manyEntries), 8);
    EXPECT_EQ(exifOrientation(withUprightOrientation(manyEntries)), 1);
    // A JPEG whose APP1 claims more than the file holds carries nothing.
    QByteArray cut = turnedJpeg().left(30);
    // The first 30 bytes of turnedJpeg give an empty EXIF block rather than a partial one.
    EXPECT_TRUE(readExifBlock(cut).isEmpty());
}
