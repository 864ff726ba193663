/*
 * Checks decodeImage and its helpers. EXIF orientation is applied before any size cap. Truncated
 * or oversized input is refused with a reason and without a costly decode. Every decoded picture
 * becomes premultiplied 8-bit ARGB with its text metadata removed. Scale caps round as shown, and
 * WebP is encoded for real. The image fixtures build small two-colour pictures in each format, so
 * the colour expected at each spot is known.
 */
#include "core/imagecodec.h"

#include "support/imagefixtures.h"

#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zuvo;
using namespace zuvo::test;

TEST(ImageCodec, AQuarterTurnedJpegComesOutUprightAlsoWhenReadSmaller)
{
    // Stored 40 x 20, red on the left; orientation 6 means "turn a quarter
    // clockwise to show", so red ends up on top.
    const QByteArray jpeg =
        withExifOrientation(encodedImage(halvesImage({40, 20}, Qt::red, Qt::blue), "jpeg", 95), 6);
    // The size read from the header is already the upright one, with its sides swapped.
    EXPECT_EQ(readImageSize(jpeg), QSize(20, 40));
    struct Case {
        ImageTarget target;
        QSize expected;
        const char *why;
    };
    // Caps apply to the upright 20 x 40: longestSide(20) halves it to 10 x 20, and width(5) gives
    // 5 x 10.
    const Case cases[] = {
        {ImageTarget::full(), {20, 40}, "as stored, sides swapped"},
        {ImageTarget::longestSide(20), {10, 20}, "read scaled: the cap applies to the upright picture"},
        {ImageTarget::width(5), {5, 10}, "a width cap on the upright width"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> image = decodeImage(jpeg, c.target);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        const int w = image->width();
        const int h = image->height();
        // Samples a fifth from each end, away from the seam where JPEG blurs the two colours; the
        // tolerance of 40 absorbs the compression loss.
        EXPECT_TRUE(nearColour(image->pixel(w / 2, h / 5), Qt::red, 40));
        EXPECT_TRUE(nearColour(image->pixel(w / 2, h * 4 / 5), Qt::blue, 40));
    }
}

TEST(ImageCodec, DamagedAndOversizedPicturesAreRefused)
{
    const QImage photo = halvesImage({64, 48}, Qt::yellow, Qt::darkGreen);
    const QByteArray jpeg = encodedImage(photo, "jpeg", 90);
    const QByteArray png = encodedImage(photo, "png");
    const QByteArray bmp = encodedImage(photo, "bmp");
    // A camera puts a small JPEG (with its own end marker) before the scan:
    // it must not hide that the main picture is cut short.
    const QByteArray thumb = encodedImage(halvesImage({8, 8}, Qt::red, Qt::red), "jpeg");
    // An APP1 segment goes right after the two-byte start marker. Its big-endian length counts its
    // own two bytes, the six of the Exif tag and the thumbnail, hence thumb.size() + 8.
    QByteArray withThumb = jpeg.left(2) + QByteArray("\xFF\xE1", 2);
    withThumb += char((thumb.size() + 8) >> 8);
    withThumb += char((thumb.size() + 8) & 0xFF);
    withThumb += QByteArray("Exif\0\0", 6) + thumb + jpeg.mid(2);
    // Guards the cases below: if the spliced file did not decode whole, refusing its truncation
    // would prove nothing.
    ASSERT_TRUE(decodeImage(withThumb)) << "the fixture itself decodes";

    struct Case {
        QByteArray bytes;
        const char *why;
    };
    const Case cases[] = {
        {jpeg.left(jpeg.size() * 2 / 3), "JPEG cut short (Qt would show a grey lower part)"},
        {withThumb.left(withThumb.size() - 40), "JPEG cut short behind an EXIF thumbnail"},
        {png.left(png.size() * 2 / 3), "PNG cut short"},
        {bmp.left(bmp.size() - 64), "BMP cut short (Qt would show a grey part)"},
        {pngHeaderClaiming(50000, 50000), "header claims 2,500 megapixels"},
        {pngHeaderClaiming(70000, 10), "a side above 65,535"},
        {"GIF89a but nothing more", "no picture"},
        {QByteArray(), "empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QElapsedTimer timer;
        timer.start();
        QString whyNot;
        // Uses the default target; the third argument receives the reason for the refusal, which
        // must not be empty.
        EXPECT_FALSE(decodeImage(c.bytes, {}, &whyNot));
        EXPECT_FALSE(whyNot.isEmpty());
        // A header claiming 50000 x 50000 must be refused from its stated size, so this time bound
        // catches a decoder that allocates first.
        EXPECT_LT(timer.elapsed(), 2000) << "refused from the header, not after a huge allocation";
    }
    EXPECT_FALSE(readImageSize(pngHeaderClaiming(50000, 50000)).isValid());
    // A large but allowed header of 24 megapixels still reports its size.
    EXPECT_EQ(readImageSize(pngHeaderClaiming(6000, 4000)), QSize(6000, 4000));
}

TEST(ImageCodec, EveryKindOfPictureBecomesPremultipliedEightBitWithoutText)
{
    QImage deep(6, 4, QImage::Format_RGBA64);
    deep.fill(QColor(255, 0, 0, 128));
    QImage greyAlpha(6, 4, QImage::Format_ARGB32);
    greyAlpha.fill(QColor(100, 100, 100, 255));
    QImage palette = halvesImage({6, 4}, Qt::blue, Qt::blue).convertToFormat(QImage::Format_Indexed8);
    QImage withText = halvesImage({6, 4}, Qt::green, Qt::green);
    // These text chunks, an author and XMP, must not survive decoding.
    withText.setText(QStringLiteral("Author"), QStringLiteral("Jane Secret"));
    withText.setText(QStringLiteral("XML:com.adobe.xmp"), QStringLiteral("<x:xmpmeta>where</x:xmpmeta>"));

    struct Case {
        QByteArray bytes;
        QColor centre;
        const char *why;
    };
    const Case cases[] = {
        {encodedImage(deep, "png"), QColor(255, 0, 0, 128), "16-bit PNG with alpha"},
        {encodedImage(greyAlpha.convertToFormat(QImage::Format_Grayscale16), "png"), QColor(100, 100, 100),
         "16-bit grey PNG"},
        {encodedImage(palette, "png"), Qt::blue, "palette PNG"},
        {encodedImage(deep, "webp", 100), QColor(255, 0, 0, 128), "WebP with alpha"},
        {encodedImage(deep, "tiff"), QColor(255, 0, 0, 128), "TIFF"},
        {encodedImage(withText, "png"), Qt::green, "PNG with text chunks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QImage> image = decodeImage(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image->size(), QSize(6, 4));
        EXPECT_TRUE(nearColour(image->pixel(3, 2), c.centre, 6)) << std::hex << image->pixel(3, 2);
        EXPECT_TRUE(image->textKeys().isEmpty());
        // Nothing of the source's text reaches a file saved from it.
        const QByteArray saved = encodedImage(*image, "png") + encodedImage(*image, "jpeg");
        EXPECT_FALSE(saved.contains("Secret"));
        EXPECT_FALSE(saved.contains("xmpmeta"));
    }
}

TEST(ImageCodec, ALongestSideCapScalesOnlyWhatExceedsIt)
{
    struct Case {
        QSize stored;
        const char *format;
        QSize expected;
        const char *why;
    };
    const Case cases[] = {
        {{6000, 3000}, "jpeg", {6000, 3000}, "exactly the cap: full size"},
        {{6001, 3001}, "jpeg", {6000, 3000}, "one over: 3001 x 6000 / 6001 = 3000.4999 rounds down"},
        {{3001, 6001}, "bmp", {3000, 6000}, "portrait, read whole then averaged"},
        {{7, 6002}, "png", {7, 6000}, "a thin side rounds to its nearest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray bytes = encodedImage(halvesImage(c.stored, Qt::white, Qt::black), c.format, 80);
        const std::optional<QImage> image = decodeImage(bytes, ImageTarget::longestSide(6000));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
    }
    // 10 x 100 / 1000 = 1; a thinner picture would round to 0 without the floor of 1.
    EXPECT_EQ(targetSize({1000, 10}, ImageTarget::longestSide(100)), QSize(100, 1)) << "never below 1";
    // covering scales so that both sides reach the box: max(72/400, 96/300) = 0.32, which gives
    // 128 x 96.
    EXPECT_EQ(targetSize({400, 300}, ImageTarget::covering({72, 96})), QSize(128, 96));
    EXPECT_EQ(targetSize({40, 30}, ImageTarget::covering({72, 96})), QSize(40, 30)) << "never enlarged";
}

TEST(ImageCodec, WebpIsRealWebpWithAlpha)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 0, 128));
    const QByteArray webp = encodeWebp(image, 100);
    ASSERT_GE(webp.size(), 12);
    EXPECT_TRUE(webp.startsWith("RIFF"));
    // A RIFF container whose form type, in bytes 8 to 11, is WEBP.
    EXPECT_EQ(webp.mid(8, 4), "WEBP");
    const std::optional<QImage> back = decodeImage(webp);
    ASSERT_TRUE(back);
    // Alpha 128 survives the round trip within 4 at quality 100.
    EXPECT_TRUE(nearColour(back->pixel(5, 5), QColor(255, 0, 0, 128), 4)) << std::hex << back->pixel(5, 5);
    EXPECT_TRUE(encodeWebp(QImage(), 80).isEmpty()) << "a failure is empty bytes, not an exception";
}
