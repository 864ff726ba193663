/*
 * Tests encodeWebp end to end. Its output is checked as a RIFF/WEBP container, probed with
 * libwebp's feature reader, and decoded back for pixel comparison within a tolerance. The tests
 * cover alpha appearing only where pixels are not opaque, lossy output for each input layout,
 * stopping through a callback, and encoding under a byte limit that decides how the alpha plane is
 * coded. The helpers in the anonymous namespaces build the inputs and read the container's chunks.
 */
#include "pictures/imagecodec.h"
#include "pictures/webpencoder.h"
#include "support/imagefixtures.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <webp/decode.h>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// A header that will not parse records a test failure but still returns the zeroed struct, so the
// checks after it fail instead of reading uninitialised fields.
WebPBitstreamFeatures featuresOf(const QByteArray &webp)
{
    WebPBitstreamFeatures features{};
    EXPECT_EQ(WebPGetFeatures(reinterpret_cast<const uint8_t *>(webp.constData()), size_t(webp.size()), &features),
              VP8_STATUS_OK);
    return features;
}

// The image is green, with its right half from x = 32 painted red; the tests sample x = 16 and x =
// 48, each 16 pixels inside its half, away from the seam where lossy coding blends colours.
QImage halves(QImage::Format format)
{
    QImage image(64, 48, format);
    image.fill(QColor(30, 160, 60));
    QPainter(&image).fillRect(32, 0, 32, 48, QColor(200, 40, 40));
    return image;
}

} // namespace

TEST(WebpEncoder, WebpIsRealWebpWithAlpha)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 0, 128));
    const QByteArray webp = encodeWebp(image, 100);
    // Twelve bytes cover "RIFF", the four-byte size and "WEBP", so the mid(8, 4) below reads a
    // real tag.
    ASSERT_GE(webp.size(), 12);
    EXPECT_TRUE(webp.startsWith("RIFF"));
    EXPECT_EQ(webp.mid(8, 4), "WEBP");
    const std::optional<QImage> back = decodeImage(webp);
    ASSERT_TRUE(back);
    EXPECT_TRUE(nearColour(back->pixel(5, 5), QColor(255, 0, 0, 128), 4)) << std::hex << back->pixel(5, 5);
    // A null image gives empty bytes.
    EXPECT_TRUE(encodeWebp(QImage(), 80).isEmpty()) << "a failure is empty bytes, not an exception";
}

// Every layout the converter hands over comes out lossy, with colours in
// place, and with an alpha channel only where a pixel is not opaque.
TEST(WebpEncoder, PicturesOfEveryLayoutKeepTheirColoursAndAlphaOnlyWhereUsed)
{
    const struct {
        QImage::Format format;
        bool transparent;
    } cases[] = {
        {QImage::Format_RGB32, false},
        {QImage::Format_ARGB32_Premultiplied, false},
        {QImage::Format_ARGB32_Premultiplied, true},
        {QImage::Format_ARGB32, true},
        {QImage::Format_RGB888, false},
        {QImage::Format_Grayscale8, false},
    };
    for (const auto &c : cases) {
        // Each failure is labelled with the numeric QImage format of its case.
        SCOPED_TRACE(int(c.format));
        QImage image = halves(c.format);
        if (c.transparent) {
            QPainter painter(&image);
            // Source mode replaces the corner's pixels with transparent ones; the default
            // source-over would leave them unchanged.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(0, 0, 8, 8, Qt::transparent);
        }
        const QByteArray webp = encodeWebp(image, 90);
        ASSERT_FALSE(webp.isEmpty());
        const WebPBitstreamFeatures features = featuresOf(webp);
        // has_alpha must follow the pixels, not the layout, so an opaque premultiplied image must
        // come out without alpha.
        EXPECT_EQ(features.has_alpha != 0, c.transparent);
        // In libwebp's features a format of 1 means lossy and 2 lossless.
        EXPECT_EQ(features.format, 1) << "lossy";
        const std::optional<QImage> back = decodeImage(webp);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), image.size());
        const QRgb right = image.pixel(48, 24);
        EXPECT_TRUE(nearColour(back->pixel(48, 24), QColor(right), 10)) << std::hex << back->pixel(48, 24);
        EXPECT_TRUE(nearColour(back->pixel(16, 24), QColor(image.pixel(16, 24)), 10)) << std::hex << back->pixel(16, 24);
        if (c.transparent) {
            // (2, 2) lies inside the 8×8 corner made transparent above.
            EXPECT_EQ(qAlpha(back->pixel(2, 2)), 0);
        }
    }
}

TEST(WebpEncoder, AStopEndsTheEncodeWithoutBytes)
{
    QImage image(512, 512, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    int asked = 0;
    // The callback says stop on its second call, and the encode must then return nothing and never
    // ask again.
    EXPECT_TRUE(encodeWebp(image, 80, [&] { return ++asked >= 2; }).isEmpty());
    EXPECT_EQ(asked, 2) << "the encoder stops at the first check that says so";

    asked = 0;
    // A callback that never stops lets the encode finish with bytes.
    EXPECT_FALSE(encodeWebp(image, 80, [&] { ++asked; return false; }).isEmpty());
    EXPECT_GT(asked, 8) << "asked as the rows of blocks go";
}

namespace {

// How the first frame's alpha plane is coded: 0 stored, 1 lossless; -1
// without one.
int alphaCoding(const QByteArray &webp)
{
    const qsizetype at = webp.indexOf("ALPH");
    // After the four-byte "ALPH" tag and the four-byte chunk size comes the ALPH header byte,
    // whose low two bits hold the compression method; a chunk cut off before that byte counts as
    // none.
    return at < 0 || at + 8 >= webp.size() ? -1 : webp[at + 8] & 0x03;
}

// Encodes at quality 80 into a QBuffer over `bytes`, with `holding` as the byte limit, and returns
// the bytes only when encodeWebp reports success.
QByteArray encodedWithin(const QImage &image, qint64 holding)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return encodeWebp(image, 80, &buffer, {}, holding) ? bytes : QByteArray();
}

} // namespace

// The alpha coder is held to what the encoder was given: an alpha plane
// of noise of 64 levels, whose coder needs more than the least, is stored uncompressed
// within the least and coded with room for all it could need; a cut-out's
// plane is coded within the least. Either way the alpha comes back exact;
// held to less than even a stored plane needs, the encoder fails.
TEST(WebpEncoder, HeldBelowWhatItsAlphaCoderNeedsThePlaneIsStoredExactly)
{
    const QSize size(1024, 1024);
    QImage noise(size, QImage::Format_ARGB32);
    QImage cutOut(size, QImage::Format_ARGB32);
    // The fixed seed gives the same noise on every run; the unsigned multiply-add wraps modulo
    // 2^32.
    quint32 state = 7;
    for (int y = 0; y < size.height(); ++y) {
        auto *noisy = reinterpret_cast<QRgb *>(noise.scanLine(y));
        auto *cut = reinterpret_cast<QRgb *>(cutOut.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noisy[x] = qRgba(40, 120, 200, int(state >> 26) * 4); // 64 levels: coded smaller than stored
            const int d = (x - 512) * (x - 512) + (y - 512) * (y - 512);
            // This gives an opaque disc of radius 400 around (512, 512), a half-alpha ring out to
            // 410, and transparency beyond it. For example, at (512, 100), d = 412² = 169744
            // exceeds 410² = 168100, so alpha is 0.
            cut[x] = qRgba(200, 80, 40, d < 400 * 400 ? 255 : d < 410 * 410 ? 128 : 0);
        }
    }
    const struct {
        const char *why;
        const QImage &image;
        qint64 holding;
        int coding;
    } cases[] = {
        {"noise, room for all", noise, webpEncoderBytes(size, true), 1},
        {"noise, the least", noise, webpEncoderLeastBytes(size), 0},
        {"a cut-out, the least", cutOut, webpEncoderLeastBytes(size), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray webp = encodedWithin(c.image, c.holding);
        ASSERT_FALSE(webp.isEmpty());
        EXPECT_EQ(alphaCoding(webp), c.coding);
        int width = 0;
        int height = 0;
        // libwebp decodes straight to BGRA, so byte 3 of each pixel is its alpha, without going
        // through Qt's conversions.
        uint8_t *back = WebPDecodeBGRA(reinterpret_cast<const uint8_t *>(webp.constData()), size_t(webp.size()),
                                       &width, &height);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(QSize(width, height), size);
        bool same = true;
        // Both loops stop at the first alpha that differs.
        for (int y = 0; y < height && same; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(c.image.constScanLine(y));
            for (int x = 0; x < width && same; ++x)
                same = back[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] == qAlpha(line[x]);
        }
        // The buffer from WebPDecodeBGRA is released with libwebp's own free.
        WebPFree(back);
        EXPECT_TRUE(same) << "the alpha is lossless";
    }
    // 1 << 20 bytes is exactly the raw 1024 × 1024 alpha plane, with nothing left for the rest.
    EXPECT_TRUE(encodedWithin(noise, 1 << 20).isEmpty());
}
