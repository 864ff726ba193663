/*
 * Tests pictures whose pixels are charged to the process-wide ImageMemoryBudget. makeReservedImage
 * reserves a picture's bytes before its maker runs, holds them while any QImage sharing the pixels
 * lives, and refuses with a reason, without calling the maker, when the bytes cannot be had.
 * ScopedBudget sets the budget's capacity for one test and restores it on exit. The last test runs
 * each conversion, edit, scan and OCR path under a budget just past its decode cost: steps done in
 * the decoded pixels must succeed, and copies must be refused. Every test expects the amount in
 * use to come back to where it started.
 */
#include "pictures/reservedimage.h"

#include "features/converter/domain/imageconversion.h"
#include "features/ocr/domain/ocrpicture.h"
#include "features/scan/domain/scanpage.h"
#include "support/imagefixtures.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// The process's picture budget set for one test, in bytes.
class ScopedBudget {
public:
    // The current capacity is saved before the new one is set, and the destructor restores it, so
    // a failing assertion cannot leave the smaller capacity in place for later tests.
    explicit ScopedBudget(qint64 bytes) : m_old(ImageMemoryBudget::process().capacity())
    {
        ImageMemoryBudget::process().setCapacity(bytes);
    }
    ~ScopedBudget() { ImageMemoryBudget::process().setCapacity(m_old); }

private:
    qint64 m_old;
};

qint64 inUse() { return ImageMemoryBudget::process().inUse(); }

QImage premultipliedFill(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage::fill takes the pixel as stored in the image's format, so the straight colour is
    // premultiplied first.
    image.fill(qPremultiply(colour));
    return image;
}

} // namespace

TEST(ReservedImage, ACopyHoldsItsBytesFromTheBudgetUntilItsLastSharerIsGone)
{
    ScopedBudget budget(64LL << 20);
    const qint64 before = inUse();
    const QImage source = premultipliedFill({100, 50}, qRgba(200, 0, 0, 255));
    // Arguments are size, format, bytes the caller already holds (none here) and the maker, which
    // only runs once the bytes are reserved.
    std::optional<QImage> copy = makeReservedImage(QSize(200, 100), source.format(), 0, [&] {
        return source.scaled(200, 100);
    });
    ASSERT_TRUE(copy);
    // 200 × 100 pixels at 4 bytes each is 80,000 bytes, charged however the maker produced the
    // pixels.
    EXPECT_EQ(inUse() - before, 200 * 100 * 4);
    EXPECT_EQ(copy->pixel(150, 80), qRgb(200, 0, 0));
    {
        // A QImage copy shares the pixels, so dropping the optional alone must not give the bytes
        // back.
        const QImage sharer = *copy;
        copy.reset();
        EXPECT_EQ(inUse() - before, 200 * 100 * 4) << "a sharer keeps the pixels and their bytes";
    }
    EXPECT_EQ(inUse(), before);
    // 3 pixels × 3 bytes is 9 bytes, padded to 12 per row; two rows make 24.
    EXPECT_EQ(imageBytes({3, 2}, QImage::Format_RGB888), 2 * 12) << "rows padded to 32 bits";
    EXPECT_EQ(imageBytes({}, QImage::Format_RGB32), 0);
}

TEST(ReservedImage, ACopyThatCannotFitIsRefusedWithItsReasonAndNeverMade)
{
    constexpr qint64 kCapacity = 1 << 20;
    const struct {
        const char *why;
        qint64 othersHold; // taken from the budget before, by someone else
        qint64 callerHolds; // taken before by the caller, and named as held
        qint64 bytes;
        bool onWorker;
        ImageRefusal::Kind kind;
    } cases[] = {
        {"more than the whole budget", 0, 0, kCapacity + 1, true, ImageRefusal::Kind::tooLarge},
        {"beside what the caller holds: at once, not after waiting for the caller itself", 0, kCapacity / 2,
         kCapacity / 2 + 1, true, ImageRefusal::Kind::tooLarge},
        {"others hold it, on the interface thread: no wait", kCapacity / 2, 0, kCapacity / 2 + 1, false,
         ImageRefusal::Kind::busy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ScopedBudget budget(kCapacity);
        ImageMemoryBudget &process = ImageMemoryBudget::process();
        // What others hold and what the caller holds are reserved together, up front, with no
        // wait, so each case starts from a known amount in use.
        ASSERT_EQ(process.reserve(c.othersHold + c.callerHolds, std::chrono::milliseconds(0)),
                  ImageMemoryBudget::Outcome::reserved);
        const auto giveBack = qScopeGuard([&] { process.release(c.othersHold + c.callerHolds); });
        bool made = false;
        ImageRefusal refusal;
        std::optional<QImage> copy;
        const auto attempt = [&] {
            // A Grayscale8 row of c.bytes pixels needs at least c.bytes bytes. callerHolds is
            // named as already held, so the budget can tell a wait on the caller itself from a
            // wait on others.
            copy = makeReservedImage(QSize(int(c.bytes), 1), QImage::Format_Grayscale8, c.callerHolds, [&] {
                made = true;
                return QImage(int(c.bytes), 1, QImage::Format_Grayscale8);
            }, &refusal);
        };
        // A worker thread runs the attempt for the two too-large cases; the busy case runs on the
        // test's own thread.
        if (c.onWorker)
            std::thread(attempt).join();
        else
            attempt();
        EXPECT_FALSE(copy);
        // A refused copy never runs its maker and leaves only the pre-reserved bytes in use.
        EXPECT_FALSE(made);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(process.inUse(), c.othersHold + c.callerHolds);
    }
}

TEST(ReservedImage, FlatteningOnWhiteAndUnpremultiplyingWorkInTheSamePixels)
{
    QImage half = premultipliedFill({4, 3}, qRgba(255, 0, 0, 128));
    const uchar *bits = half.constBits();
    ASSERT_TRUE(flattenOnWhiteInPlace(half));
    EXPECT_EQ(half.format(), QImage::Format_RGB32);
    EXPECT_EQ(half.constBits(), bits);
    // Premultiplied red at alpha 128 over white: red 128 + 127 = 255, while green and blue get
    // only white's share, 255 × 127/255 = 127.
    EXPECT_EQ(half.pixel(2, 1), qRgb(255, 127, 127));

    QImage straight(2, 2, QImage::Format_ARGB32);
    straight.fill(qRgba(0, 0, 255, 0));
    ASSERT_TRUE(flattenOnWhiteInPlace(straight));
    // Fully transparent pixels become white, whatever colour they store.
    EXPECT_EQ(straight.pixel(1, 1), qRgb(255, 255, 255)) << "transparent is white, not black";

    QImage grey(2, 2, QImage::Format_Grayscale8);
    // A format with no alpha returns false and keeps its format.
    EXPECT_FALSE(flattenOnWhiteInPlace(grey));
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);

    QImage premultiplied = premultipliedFill({3, 3}, qRgba(200, 100, 50, 128));
    bits = premultiplied.constBits();
    unpremultiplyInPlace(premultiplied);
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32);
    EXPECT_EQ(premultiplied.constBits(), bits);
    const QRgb p = premultiplied.pixel(1, 1);
    EXPECT_EQ(qAlpha(p), 128);
    // Premultiplying rounds, so 200 at alpha 128 stored as 100 comes back as about 199, which is
    // within the allowed 1.
    EXPECT_NEAR(qRed(p), 200, 1);
    EXPECT_NEAR(qGreen(p), 100, 1);
}

// Each path under a budget that holds its decoded picture and a little
// more: work done in the decoded pixels goes through, a copy made beside
// them is refused rather than made outside the budget.
TEST(ReservedImage, EveryPathWorksInItsDecodedPixelsOrReservesItsCopies)
{
    QImage picture(600, 400, QImage::Format_ARGB32);
    picture.fill(qRgba(30, 120, 200, 160)); // half see-through: flattening has work to do
    const QByteArray png = encodedImage(picture, "png");
    // An opaque JPEG of the same size, for the paths whose input must have no alpha.
    const QByteArray jpeg = encodedImage(halvesImage({600, 400}, Qt::red, Qt::blue), "jpeg", 90);
    using Path = std::function<bool(ImageRefusal *)>;
    const auto converts = [](const QByteArray &bytes, OutputFormat format, int percent = 100) -> Path {
        // Conversions are counted as fitting when they do not report failure; their refusal
        // argument is unused.
        return [=](ImageRefusal *) { return !convertImage({bytes, format, 90, percent}).failed; };
    };
    const auto scans = [](const QByteArray &bytes, int turns) -> Path {
        return [=](ImageRefusal *refusal) {
            return prepareScanPage({bytes, ScanFilter::grayscale, turns}, refusal).has_value();
        };
    };
    const struct {
        const char *why;
        QByteArray bytes;
        ImageTarget decodedAt;
        Path path;
        bool fits;
    } cases[] = {
        {"to PNG: alpha kept, straightened in place", png, {}, converts(png, OutputFormat::png), true},
        {"to JPEG: over white in place", png, {}, converts(png, OutputFormat::jpg), true},
        {"opaque to BMP: alpha dropped in place", jpeg, {}, converts(jpeg, OutputFormat::bmp), true},
        {"to WebP: the encoder's YUV planes are reserved", jpeg, {}, converts(jpeg, OutputFormat::webp), false},
        {"scaled: the scaled copy is reserved", png, {}, converts(png, OutputFormat::png, 150), false},
        {"to GIF: the encoder's planes are reserved", png, {}, converts(png, OutputFormat::gif), false},
        {"edited: the turned copy is reserved", jpeg, {},
         [&](ImageRefusal *) { return editImage({jpeg, ImageEdit::rotateRight}).has_value(); }, false},
        {"to a PDF page: over white in place", png, {},
         [&](ImageRefusal *) { return imagesToPdf({{png}}).has_value(); }, true},
        {"scan page upright: its look in place", png, ImageTarget::longestSide(kScanMaxSide), scans(png, 0), true},
        {"scan page turned: the turned copy is reserved", png, ImageTarget::longestSide(kScanMaxSide),
         scans(png, 1), false},
        {"OCR's picture: over white in place", png, {},
         [&](ImageRefusal *refusal) { return prepareOcrPicture(png, refusal).has_value(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The cost of decoding the input at the size this path decodes it, the same size the scan
        // paths cap at kScanMaxSide.
        const qint64 cost = imageDecodeCost(c.bytes, c.decodedAt);
        ASSERT_GT(cost, 0);
        // The budget holds the decoded picture and 4096 bytes more, so any full-size copy beside
        // it cannot fit.
        ScopedBudget budget(cost + 4096);
        ImageRefusal refusal;
        // Whether the path succeeds must match whether it works only in its decoded pixels.
        EXPECT_EQ(c.path(&refusal), c.fits);
        // Whether the path succeeded or not, all of its reservations are released.
        EXPECT_EQ(inUse(), 0) << "everything given back";
    }
    // The scan and OCR paths tell why.
    ScopedBudget budget(imageDecodeCost(png, ImageTarget::longestSide(kScanMaxSide)) + 4096);
    ImageRefusal refusal;
    // A colour scan turned three times needs a turned copy beside the decoded picture, so it is
    // refused as too large.
    EXPECT_FALSE(prepareScanPage({png, ScanFilter::color, 3}, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
}
