/*
 * Checks the engine's PNG codec against Qt. PNGs that Qt writes from one sample image in four
 * pixel formats must decode to the same premultiplied bytes Qt itself produces. A bitmap the
 * engine encodes must read back in Qt as the same opaque image. pngOf builds the input and
 * bitmapOf the expected value from the same QImage. sample gives 7 by 5 pixels, so 35 is the pixel
 * limit that passes and 34 the one that must fail.
 */
#include "pdf/enginecontext.h"
#include "pdf/engineerror.h"
#include "pdf/enginepng.h"
#include "support/testing.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace zuvo::pdf;

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImageWriter writes through the open buffer into bytes, so the buffer has to be open for
    // writing first.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Premultiplied pixels, in the order a Bitmap holds them.
Bitmap bitmapOf(const QImage &image)
{
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Bitmap bitmap{premultiplied.width(), premultiplied.height(), {}};
    for (int y = 0; y < premultiplied.height(); ++y)
        bitmap.pixels.append(reinterpret_cast<const char *>(premultiplied.constScanLine(y)), bitmap.width * 4);
    return bitmap;
}

// Colours that differ in every channel, and a pixel of each alpha kind.
QImage sample(QImage::Format format)
{
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 36, y * 60, (x * y * 11) % 256, 255));
    // Alpha 128 makes premultiplication change the stored colour, and alpha 0 zeroes it; formats
    // without alpha drop these on conversion.
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    return image.convertToFormat(format);
}

} // namespace

// What the thumbnailer needs of the engine's PNG codec: the PNGs Qt writes
// (ours is one) read back as the same premultiplied pixels, and what it
// writes reads back in Qt as the same opaque colours.
TEST(EnginePng, ReadsAndWritesThePixelsQtDoes)
{
    struct Case {
        const char *why;
        QImage image;
    };
    const Case cases[] = {
        {"colour with alpha", sample(QImage::Format_ARGB32)},
        {"colour without alpha", sample(QImage::Format_RGB32)},
        {"grey", sample(QImage::Format_Grayscale8)},
        {"palette", sample(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8)},
    };
    for (const Case &c : cases) {
        // 35 equals 7*5, the sample's pixel count, so the limit is reached but not exceeded.
        const Bitmap decoded = decodePng(ctx(), pngOf(c.image), 35);
        const Bitmap expected = bitmapOf(c.image);
        EXPECT_EQ(decoded.width, 7) << c.why;
        EXPECT_EQ(decoded.height, 5) << c.why;
        // Compares raw bytes, so a wrong channel order or a missed premultiplication shows up
        // here.
        EXPECT_EQ(decoded.pixels, expected.pixels) << c.why;
    }

    const QImage opaque = sample(QImage::Format_RGB32);
    const QImage written = QImage::fromData(encodePng(ctx(), bitmapOf(opaque)), "png");
    ASSERT_EQ(written.size(), opaque.size());
    // The engine wrote this opaque bitmap without an alpha channel, so Qt must see none.
    EXPECT_FALSE(written.hasAlphaChannel());
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), opaque);
}

TEST(EnginePng, RefusesWhatItCannotRead)
{
    const QByteArray png = pngOf(sample(QImage::Format_RGB32));
    struct Case {
        const char *why;
        QByteArray bytes;
        qint64 maxPixels;
    };
    const Case cases[] = {
        {"empty", {}, 100},
        {"not a PNG", "GIF89a\x07\0\x05\0", 100},
        {"cut inside the pixel data", png.left(png.size() - 20), 100},
        {"more pixels than allowed (35 here)", png, 34},
    };
    for (const Case &c : cases)
        EXPECT_THROW(decodePng(ctx(), c.bytes, c.maxPixels), EngineError) << c.why;
    // An empty Bitmap has no size, and a 2 by 2 bitmap needs 16 bytes but is given 15; both are
    // argument errors, not EngineError.
    EXPECT_THROW(encodePng(ctx(), Bitmap{}), std::invalid_argument);
    EXPECT_THROW(encodePng(ctx(), Bitmap{2, 2, QByteArray(15, '\0')}), std::invalid_argument);
}
