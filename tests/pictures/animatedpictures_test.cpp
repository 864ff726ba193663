#include "pictures/animationcanvas.h"
#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/picturereader.h"

#include "support/hostilefixtures.h"
#include "support/imagefixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>

using namespace zuvo;
using namespace zuvo::test;

namespace {

// A lossless WebP bitstream of `image` (ARGB32), as libwebp's encoder writes it.
QByteArray losslessStill(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    uint8_t *out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(argb.constBits(), argb.width(), argb.height(),
                                               int(argb.bytesPerLine()), &out);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

struct Frame {
    QImage image;
    QPoint at;
};

// A WebP made by libwebp's muxer: one still, or (with `animated`) frames on
// `canvas`; with an EXIF block and an ICC profile where given.
QByteArray muxed(bool animated, QSize canvas, const QList<Frame> &frames, const QByteArray &exif = {},
                 const QByteArray &icc = {})
{
    const std::unique_ptr<WebPMux, void (*)(WebPMux *)> mux(WebPMuxNew(), WebPMuxDelete);
    QList<QByteArray> stills; // alive until assembled
    for (const Frame &frame : frames)
        stills.append(losslessStill(frame.image));
    const auto data = [](const QByteArray &bytes) {
        return WebPData{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    };
    if (animated) {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            WebPMuxFrameInfo info{};
            info.bitstream = data(stills[i]);
            info.x_offset = frames[i].at.x();
            info.y_offset = frames[i].at.y();
            info.duration = 40;
            info.id = WEBP_CHUNK_ANMF;
            info.dispose_method = WEBP_MUX_DISPOSE_NONE;
            info.blend_method = WEBP_MUX_NO_BLEND;
            EXPECT_EQ(WebPMuxPushFrame(mux.get(), &info, 1), WEBP_MUX_OK);
        }
        const WebPMuxAnimParams params{0, 0};
        EXPECT_EQ(WebPMuxSetAnimationParams(mux.get(), &params), WEBP_MUX_OK);
        EXPECT_EQ(WebPMuxSetCanvasSize(mux.get(), canvas.width(), canvas.height()), WEBP_MUX_OK);
    } else {
        const WebPData still = data(stills.value(0));
        EXPECT_EQ(WebPMuxSetImage(mux.get(), &still, 1), WEBP_MUX_OK);
    }
    if (!exif.isEmpty()) {
        const WebPData chunk = data(exif);
        EXPECT_EQ(WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 1), WEBP_MUX_OK);
    }
    if (!icc.isEmpty()) {
        const WebPData chunk = data(icc);
        EXPECT_EQ(WebPMuxSetChunk(mux.get(), "ICCP", &chunk, 1), WEBP_MUX_OK);
    }
    WebPData assembled{};
    EXPECT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
    QByteArray bytes(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    return bytes;
}

// A 1 x 1 animation of `frames` frames, a red one then blue ones: the
// muxer's second frame repeated (its pushes walk every frame before, too
// slow for a hundred thousand).
QByteArray onePixelFrames(qint64 frames)
{
    const QByteArray two = muxed(true, {1, 1}, {{filled({1, 1}, Qt::red), {}}, {filled({1, 1}, Qt::blue), {}}});
    const qsizetype second = two.lastIndexOf("ANMF");
    QByteArray out = two.left(second) + two.mid(second).repeated(frames - 1);
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// A 1 x 1 GIF of `frames` one-pixel frames.
QByteArray onePixelGif(qint64 frames)
{
    return gifPicture({1, 1}, QList<QRect>(frames, QRect(0, 0, 1, 1)));
}

struct GifFrameMade {
    QRect rect;
    bool interlaced = false;
    QList<QRgb> localColours; // none: the screen's table
    int transparent = -1;
    int disposal = 0;
};

int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

ColorMapObject *gifColours(const QList<QRgb> &colours)
{
    if (colours.isEmpty())
        return nullptr;
    std::vector<GifColorType> table;
    for (QRgb c : colours)
        table.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    return GifMakeMapObject(int(table.size()), table.data());
}

// A GIF written by giflib's encoder: each frame's indices run in diagonal
// bands over its table, its rows
// in the interlace passes' order where it is interlaced.
QByteArray gifMade(QSize screen, const QList<QRgb> &colours, int background, const QList<GifFrameMade> &frames)
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, gifWrite, &error);
    EXPECT_TRUE(gif);
    EGifSetGifVersion(gif, true);
    ColorMapObject *screenTable = gifColours(colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, background, screenTable), GIF_OK);
    GifFreeMapObject(screenTable);
    for (const GifFrameMade &frame : frames) {
        GraphicsControlBlock control{frame.disposal, false, 4, frame.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
        ColorMapObject *table = gifColours(frame.localColours);
        const QRect r = frame.rect;
        EXPECT_EQ(EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, table), GIF_OK);
        GifFreeMapObject(table);
        const int count = int((frame.localColours.isEmpty() ? colours : frame.localColours).size());
        QList<int> order;
        if (frame.interlaced) {
            for (const auto &[start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < r.height(); y += step)
                    order.append(y);
        } else {
            for (int y = 0; y < r.height(); ++y)
                order.append(y);
        }
        std::vector<GifPixelType> line(size_t(r.width()));
        for (int y : order) {
            for (int x = 0; x < r.width(); ++x)
                line[size_t(x)] = GifPixelType((x / 3 + y / 2) % count);
            EXPECT_EQ(EGifPutLine(gif, line.data(), r.width()), GIF_OK);
        }
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    return bytes;
}

// What Qt's own GIF decoder gives for `bytes`, premultiplied.
QImage qtGif(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The GIF reader decodes through giflib and draws the first frame as Qt's
// decoder drew it (the app showed Qt's pixels before): the same pixels for
// every layout a GIF writer makes, at full size and, averaged, as a preview.
TEST(GifPictures, TheFirstFrameHasQtsPixelsForEveryLayout)
{
    const QList<QRgb> four{qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(30, 40, 220), qRgb(250, 250, 250)};
    const QList<QRgb> local{qRgb(0, 0, 0), qRgb(255, 128, 0), qRgb(90, 90, 90), qRgb(10, 200, 200)};
    const QRect whole(0, 0, 61, 43);
    const QRect inner(7, 5, 30, 21);
    const struct {
        QByteArray bytes;
        const char *why;
    } cases[] = {
        {gifMade({61, 43}, four, 0, {{whole}}), "a frame covering the screen"},
        {gifMade({61, 43}, four, 0, {{whole, true}}), "interlaced"},
        {gifMade({61, 43}, four, 0, {{QRect(0, 0, 61, 3), true}}), "interlaced, under five rows"},
        {gifMade({61, 43}, four, 0, {{whole, false, {}, 2}}), "a transparent colour"},
        {gifMade({61, 43}, four, 0, {{whole, true, {}, 1}}), "interlaced with a transparent colour"},
        {gifMade({61, 43}, four, 0, {{whole, false, local}}), "a table of the frame's own"},
        {gifMade({61, 43}, four, 2, {{inner}}), "a frame smaller than the screen: its background"},
        {gifMade({61, 43}, four, 2, {{inner, true, {}, 3}}), "a smaller frame with a transparent colour"},
        {gifMade({61, 43}, {}, 0, {{inner, false, local}}), "a smaller frame and no screen table"},
        {gifMade({61, 43}, four, 0, {{QRect(40, 30, 30, 20)}}), "a frame past the screen's edges"},
        {gifMade({61, 43}, four, 0, {{QRect(40, 30, 30, 20), true}}), "interlaced past the screen's bottom"},
        {gifMade({61, 43}, four, 0, {{inner, false, {}, -1, 2}, {whole, false, local, 0, 3}, {inner, true, {}, 1, 1}}),
         "an animation: disposal modes past the first frame"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QImage expected = qtGif(c.bytes);
        ASSERT_FALSE(expected.isNull());
        QString whyNot;
        const std::optional<QImage> image = decodeImage(c.bytes, {}, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        ASSERT_EQ(image->size(), expected.size());
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differing += image->pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        const std::optional<QImage> preview = decodeImage(c.bytes, ImageTarget::width(20).asPreview(), &whyNot);
        ASSERT_TRUE(preview) << whyNot.toStdString();
        EXPECT_EQ(*preview, boxScaled(expected, preview->size())) << "averaged as the rows come";
    }
    EXPECT_EQ(ImageMemoryBudget::process().inUse(), 0);
}

// A GIF cut inside its first frame's data shows the rows it holds, on the
// screen's black, as Qt showed it (giflib decodes whole rows: at most the
// row cut in two differs); one cut before its first frame is damaged.
TEST(GifPictures, ACutGifShowsTheRowsItHolds)
{
    const QByteArray whole = gifAnimation({64, 48}, 1);
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in order");
        const QByteArray cut = (interlaced ? gifAnimation({64, 48}, 1, true) : whole).left(whole.size() * 6 / 10);
        const QImage expected = qtGif(cut);
        ASSERT_FALSE(expected.isNull());
        QString whyNot;
        const std::optional<QImage> image = decodeImage(cut, {}, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        ASSERT_EQ(image->size(), expected.size());
        int differingRows = 0;
        for (int y = 0; y < expected.height(); ++y)
            differingRows += std::memcmp(image->constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4) != 0;
        EXPECT_LE(differingRows, interlaced ? 2 : 1);
        if (!interlaced) {
            EXPECT_EQ(image->pixel(5, expected.height() - 1), qRgb(0, 0, 0)) << "not reached: the screen's black";
        }
    }
    ImageRefusal refusal;
    EXPECT_FALSE(decodeImage(whole.left(whole.indexOf(char(0x2C), 13) + 5), {}, nullptr, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::damaged) << "cut inside the first frame's descriptor";
}

// Only the first frame of an animation is shown: the rest are counted from
// their headers, never decoded, so a valid file of a hundred thousand
// frames opens; past what any real animation holds it is refused as too
// large, whatever its format.
TEST(AnimatedPictures, ManyFramesOpenUpToTheBoundAndAreRefusedPastIt)
{
    const struct {
        QByteArray bytes;
        bool read;
        const char *why;
    } cases[] = {
        {onePixelFrames(100'000), true, "WebP: 100,000 one-pixel frames"},
        {onePixelFrames(kMaxAnimationFrames), true, "WebP: at the bound"},
        {onePixelFrames(kMaxAnimationFrames + 1), false, "WebP: a frame past it"},
        {onePixelGif(kMaxAnimationFrames), true, "GIF: at the bound"},
        {onePixelGif(kMaxAnimationFrames + 1), false, "GIF: a frame past it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QString whyNot;
        ImageRefusal refusal;
        const std::optional<QImage> image = decodeImage(c.bytes, ImageTarget::width(220).asPreview(), &whyNot, &refusal);
        ASSERT_EQ(image.has_value(), c.read) << whyNot.toStdString();
        EXPECT_EQ(readImageSize(c.bytes).isValid(), c.read) << "refused from the header alone";
        if (c.read) {
            EXPECT_EQ(image->size(), QSize(1, 1));
            EXPECT_EQ(QColor(image->pixel(0, 0)).red(), c.bytes.startsWith("GIF") ? 0 : 255) << "the first frame";
        } else {
            EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
            EXPECT_EQ(whyNot, QStringLiteral("too large to open on this computer: more than %1 frames")
                                  .arg(kMaxAnimationFrames));
        }
    }
}

// libwebp indexes every chunk of a WebP as it opens it: the index is costed
// as held, and a file whose index would pass its bound is refused from its
// header as too large, however few its frames.
TEST(AnimatedPictures, ChunksAreIndexedWithinTheIndexBoundAndRefusedPastIt)
{
    const QSize size(16, 16);
    const QByteArray still = webpPicture(halvesImage(size, Qt::red, Qt::blue), size, false);
    const QByteArray few = webpWithChunks(still, size, 10);
    const QByteArray many = webpWithChunks(still, size, 100'000);
    const QByteArray tooMany = webpWithChunks(still, size, 1'000'000); // some 8 MB of file
    EXPECT_GT(imageDecodeCost(many), imageDecodeCost(few) + 100'000 * 24) << "each entry at least libwebp's own";
    const std::optional<QImage> image = decodeImage(many);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), size);

    QString whyNot;
    ImageRefusal refusal;
    EXPECT_FALSE(decodeImage(tooMany, ImageTarget::width(220).asPreview(), &whyNot, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge);
    EXPECT_EQ(whyNot.toStdString(), "too large to open on this computer: libwebp's index of its chunks would take over 16 MB");
    EXPECT_FALSE(readImageSize(tooMany).isValid());
}

// The EXIF orientation and the ICC profile of a WebP are read from libwebp's
// demuxer, of a still picture and of an animation whose first frame lies on
// part of its canvas alike.
TEST(AnimatedPictures, AWebpTurnsByItsExifAndIsConvertedFromItsProfile)
{
    const QByteArray turnedQuarter = exifBlockWithOrientation(6);
    // Linear light: its mid grey is sRGB's 188.
    const QByteArray linear =
        QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear).iccProfile();
    ASSERT_FALSE(linear.isEmpty());
    QImage halves = filled({8, 4}, Qt::black);
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x)
            halves.setPixel(x, y, qRgb(128, 128, 128));
    }
    const QImage grey = filled({4, 4}, QColor(128, 128, 128));
    const struct {
        QByteArray bytes;
        QRgb top; // the left half, turned to the top
        const char *why;
    } cases[] = {
        {muxed(false, {}, {{halves, {}}}, turnedQuarter, linear), qRgba(0, 0, 0, 255), "a still picture"},
        {muxed(true, {8, 4}, {{grey, {4, 0}}, {halves, {}}}, turnedQuarter, linear), qRgba(0, 0, 0, 0),
         "an animation, its first frame on the canvas's right half"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(exifOrientation(readExifBlock(c.bytes)), 6) << "the converter carries the same block";
        QString whyNot;
        const std::optional<QImage> image = decodeImage(c.bytes, {}, &whyNot);
        ASSERT_TRUE(image) << whyNot.toStdString();
        ASSERT_EQ(image->size(), QSize(4, 8)) << "turned a quarter";
        EXPECT_EQ(image->pixel(2, 1), c.top);
        const QColor bottom = image->pixelColor(2, 6);
        EXPECT_NEAR(bottom.red(), 188, 2) << "converted from linear light";
        EXPECT_EQ(bottom.alpha(), 255);
    }
}

// A small first frame on a large canvas is composed on it a row at a time:
// a preview holds a row of the canvas, never the canvas, while the picture
// at its full size is the budget's to refuse.
TEST(AnimatedPictures, ASmallFrameOnALargeCanvasIsPreviewedWithoutHoldingTheCanvas)
{
    const qint64 capacity = ImageMemoryBudget::process().capacity();
    ImageMemoryBudget::process().setCapacity(128LL << 20);
    const ImageTarget preview = ImageTarget::width(220).asPreview();
    for (const QSize canvas : {QSize(14142, 14142), QSize(5000, 4000)}) {
        SCOPED_TRACE(canvas.width());
        const QByteArray bytes = fixtures::webpLargeCanvas(canvas);
        QString whyNot;
        const std::optional<QImage> shown = decodeImage(bytes, preview, &whyNot);
        ASSERT_TRUE(shown) << whyNot.toStdString();
        EXPECT_EQ(shown->width(), 220);
        EXPECT_LT(imageDecodeCost(bytes, preview), 2LL << 20);
        EXPECT_LT(qAlpha(shown->pixel(0, shown->height() - 1)), 1) << "the canvas is transparent past the frame";
    }
    ImageRefusal refusal;
    EXPECT_FALSE(decodeImage(fixtures::webpLargeCanvas({14142, 14142}), {}, nullptr, &refusal));
    EXPECT_EQ(refusal.kind, ImageRefusal::Kind::tooLarge) << "800 MB at its full size";
    ImageMemoryBudget::process().setCapacity(capacity);
}
