/*
 * Converts PNG bytes to and from the 4-byte-per-pixel Bitmap through the engine's image codec.
 * decodePng first reads the size the header states, so an oversized image is refused before
 * anything is decoded, then decodes, brings the result to RGB and reorders each pixel into B, G,
 * R, A bytes. encodePng does the reverse: it drops the fourth byte, puts R, G, B back in order and
 * hands the rows to the engine's PNG writer. Both must run on the engine thread, and each releases
 * its engine objects itself on success and on failure.
 */
#include "enginepng.h"

#include "pdf/detail/fz.h"
#include "enginethreadguard.h"
#include "engineerror.h"

#include <cstring>
#include <stdexcept>

namespace zuvo::pdf {

namespace {

// The width and height an IHDR chunk states, or none when the bytes do not
// start like a PNG.
bool statedSize(const QByteArray &png, qint64 &width, qint64 &height)
{
    // Only the first 16 bytes are compared; the width and height follow them at offsets 16 and 20.
    static const char signature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    if (png.size() < 24 || std::memcmp(png.constData(), signature, 16) != 0)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(png.constData());
    // Reads four bytes big-endian: 00 00 01 00 gives 256.
    const auto number = [bytes](int at) {
        return qint64(bytes[at]) << 24 | qint64(bytes[at + 1]) << 16 | qint64(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    width = number(16);
    height = number(20);
    return true;
}

} // namespace

Bitmap decodePng(EngineContext &context, const QByteArray &png, qint64 maxPixels)
{
    requireEngineThread("decode PNG");
    qint64 width = 0;
    qint64 height = 0;
    if (!statedSize(png, width, height))
        throw EngineError(EngineError::Kind::Generic, "not a PNG file");
    // The stated size is checked before the engine sees the data, so an oversized PNG costs no
    // decoding or allocation.
    if (width * height > maxPixels)
        throw EngineError(EngineError::Kind::Generic, "PNG image too large");
    fz_context *ctx = detail::ctxOf(context);
    detail::Caught caught;
    Bitmap bitmap;
    fz_buffer *buffer = nullptr;
    fz_image *image = nullptr;
    fz_pixmap *decoded = nullptr;
    fz_pixmap *rgb = nullptr;
    fz_var(buffer);
    fz_var(image);
    fz_var(decoded);
    fz_var(rgb);
    fz_try(ctx)
    {
        // The buffer uses png's bytes in place, so it is dropped in the always block below, before
        // png can go away.
        buffer = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char *>(png.constData()),
                                                size_t(png.size()));
        image = fz_new_image_from_buffer(ctx, buffer);
        decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
        // Colour PNGs (and palette ones, which the engine expands) are RGB
        // already: the copy below swaps the bytes without another pass.
        rgb = fz_colorspace_is_rgb(ctx, fz_pixmap_colorspace(ctx, decoded))
                  ? fz_keep_pixmap(ctx, decoded)
                  : fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    }
    // Only rgb outlives the block: it holds its own reference, taken by fz_keep_pixmap or made new
    // by the conversion.
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, decoded);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        detail::throwCaught(caught, "decode PNG");

    // Out of the fz block: the copy may throw std::bad_alloc.
    try {
        const int w = fz_pixmap_width(ctx, rgb);
        const int h = fz_pixmap_height(ctx, rgb);
        // With no alpha n is 3 and the fourth output byte is set to 255.
        const int n = fz_pixmap_components(ctx, rgb); // 3, or 4 with alpha
        const bool alpha = fz_pixmap_alpha(ctx, rgb) != 0;
        const std::ptrdiff_t stride = fz_pixmap_stride(ctx, rgb);
        const unsigned char *samples = fz_pixmap_samples(ctx, rgb);
        // Output rows are packed at exactly w * 4 bytes, while input rows are read through the
        // engine's stride.
        bitmap.pixels = QByteArray(qsizetype(w) * h * 4, Qt::Uninitialized);
        auto *out = reinterpret_cast<unsigned char *>(bitmap.pixels.data());
        for (int y = 0; y < h; ++y) {
            const unsigned char *row = samples + y * stride;
            for (int x = 0; x < w; ++x, out += 4) {
                const unsigned char *pixel = row + x * n;
                // Stores B, G, R, A: the RGB pixel 10, 20, 30 becomes 30, 20, 10, 255.
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                out[3] = alpha ? pixel[3] : 255;
            }
        }
        bitmap.width = w;
        bitmap.height = h;
    } catch (...) {
        fz_drop_pixmap(ctx, rgb);
        throw;
    }
    fz_drop_pixmap(ctx, rgb);
    return bitmap;
}

QByteArray encodePng(EngineContext &context, const Bitmap &bitmap)
{
    requireEngineThread("encode PNG");
    // A buffer shorter than width x height x 4 would be read past its end; a longer one is
    // allowed, and its extra bytes are ignored.
    if (bitmap.isNull() || bitmap.pixels.size() < qsizetype(bitmap.width) * bitmap.height * 4)
        throw std::invalid_argument("encodePng: pixel buffer does not match the size");
    // The engine's PNG writer takes RGB: the bytes are turned round here.
    QByteArray rgb(qsizetype(bitmap.width) * bitmap.height * 3, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(bitmap.pixels.constData());
    auto *out = reinterpret_cast<unsigned char *>(rgb.data());
    // The fourth byte of each pixel is dropped, so the PNG has no alpha channel.
    for (qsizetype i = 0, pixels = qsizetype(bitmap.width) * bitmap.height; i < pixels; ++i, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }

    fz_context *ctx = detail::ctxOf(context);
    detail::Caught caught;
    fz_pixmap *pixmap = nullptr;
    fz_buffer *png = nullptr;
    unsigned char *data = nullptr;
    size_t size = 0;
    fz_var(pixmap);
    fz_var(png);
    fz_var(data);
    fz_var(size);
    fz_try(ctx)
    {
        // The pixmap uses rgb's bytes in place, rows of width * 3 with no alpha, so it is dropped
        // before rgb goes away.
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), bitmap.width, bitmap.height, nullptr, 0,
                                         bitmap.width * 3, reinterpret_cast<unsigned char *>(rgb.data()));
        png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
        // data points into png's storage, so it is copied below before png is dropped.
        size = fz_buffer_storage(ctx, png, &data);
    }
    fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught) {
        // png may already be set when a later step threw, so it is dropped here too.
        fz_drop_buffer(ctx, png);
        detail::throwCaught(caught, "encode PNG");
    }
    QByteArray result;
    try {
        result = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    } catch (...) {
        fz_drop_buffer(ctx, png);
        throw;
    }
    fz_drop_buffer(ctx, png);
    return result;
}

} // namespace zuvo::pdf
