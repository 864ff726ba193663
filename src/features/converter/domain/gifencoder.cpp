/*
 * Encodes a QImage as a one-frame GIF through giflib. The picture becomes straight-alpha ARGB32
 * and is split into red, green and blue planes, which are quantised to at most 255 palette
 * entries. Pixels with alpha below 128 are then pointed at the reserved index 255. Bytes reach the
 * QIODevice through a write callback, so a refused write makes giflib fail and the encoder throw.
 * gifEncoderBytes estimates the memory this path holds beside the picture.
 */
#include "gifencoder.h"

#include <QBuffer>

#include <gif_lib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuvo {

namespace {

// The quantiser is held to 255 colours, so it never hands out this index itself.
constexpr int kTransparentIndex = 255;

// giflib reads a short count as a failed write.
int writeToDevice(GifFileType *gif, const GifByteType *data, int length)
{
    const qint64 written = static_cast<QIODevice *>(gif->UserData)->write(reinterpret_cast<const char *>(data), length);
    // A short write returns 0, which giflib reports as a write error, and the next put call then
    // throws.
    return written == length ? length : 0;
}

[[noreturn]] void fail(const char *step, int error)
{
    // GifErrorString may give null for a code it does not know, hence the fallback text.
    throw std::runtime_error(std::string("GIF encoding failed at ") + step + ": "
                             + (GifErrorString(error) ? GifErrorString(error) : "unknown error"));
}

} // namespace

qint64 gifEncoderBytes(QSize size)
{
    constexpr qint64 giflibTables = 1024 * 1024;
    // For example, 1000 x 1000 gives 4,000,000 bytes for the three planes and the index plane,
    // plus 1,048,576, so 5,048,576 in all.
    return 4 * qint64(size.width()) * size.height() + giflibTables;
}

void encodeGif(const QImage &source, QIODevice *out)
{
    // GIF stores the screen width and height in 16-bit fields.
    if (source.isNull() || source.width() > 0xFFFF || source.height() > 0xFFFF)
        throw std::runtime_error("GIF encoding failed: picture size out of range");
    const QImage image = source.convertToFormat(QImage::Format_ARGB32); // straight alpha
    if (image.isNull())
        throw std::runtime_error("GIF encoding failed: could not allocate the picture");
    const int width = image.width();
    const int height = image.height();
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indexes(pixels);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            red[i] = GifByteType(qRed(line[x]));
            green[i] = GifByteType(qGreen(line[x]));
            blue[i] = GifByteType(qBlue(line[x]));
        }
    }
    // 255 colours leave index 255 free for transparency; giflib wants a
    // power of two for the map itself.
    int colours = 255;
    // Zeroed, so entries the quantiser leaves unused, index 255 among them, are black.
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, red.data(), green.data(), blue.data(),
                          indexes.data(), palette) == GIF_ERROR)
        throw std::runtime_error("GIF encoding failed: colour quantisation");
    bool anyTransparent = false;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Alpha 0 to 127 turns transparent; alpha 128 to 255 keeps its quantised colour.
            if (qAlpha(line[x]) < 128) {
                indexes[size_t(y) * size_t(width) + size_t(x)] = kTransparentIndex;
                anyTransparent = true;
            }
        }
    }
    // The map is freed on every exit, thrown ones included.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> map(GifMakeMapObject(256, palette),
                                                                  GifFreeMapObject);
    if (!map)
        throw std::runtime_error("GIF encoding failed: colour map");

    int error = 0;
    GifFileType *gif = EGifOpen(out, writeToDevice, &error);
    if (!gif)
        fail("open", error);
    struct Closer {
        GifFileType *gif;
        // If a later step throws, the file is closed with its error ignored.
        ~Closer()
        {
            if (gif)
                EGifCloseFile(gif, nullptr);
        }
    } closer{gif};
    // True selects GIF89, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_ERROR)
        fail("screen", gif->Error);
    if (anyTransparent) {
        // Graphic control: transparent colour flag, no delay, the index.
        const GifByteType control[4] = {0x01, 0, 0, kTransparentIndex};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR)
            fail("extension", gif->Error);
    }
    // There is no local map, so the 256-entry global map applies to the frame.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_ERROR)
        fail("image", gif->Error);
    for (int y = 0; y < height; ++y) {
        if (EGifPutLine(gif, indexes.data() + size_t(y) * size_t(width), width) == GIF_ERROR)
            fail("line", gif->Error);
    }
    // The closer is disarmed first, so the file is not closed twice and a close error still
    // throws.
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        fail("close", error);
}

QByteArray encodeGif(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    encodeGif(image, &buffer);
    return bytes;
}

} // namespace zuvo
