#include "webpencoder.h"

#include "webppicturereader.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

// libwebp's names in its renamed archive (cmake/LimitedWebp.cmake), whose
// allocations WebpAllocationLimit counts.
#define WebPConfigInitInternal zuvo_WebPConfigInitInternal
#define WebPPictureInitInternal zuvo_WebPPictureInitInternal
#define WebPPictureFree zuvo_WebPPictureFree
#define WebPPictureImportBGRX zuvo_WebPPictureImportBGRX
#define WebPPictureImportBGRA zuvo_WebPPictureImportBGRA
#define WebPPictureImportRGBX zuvo_WebPPictureImportRGBX
#define WebPPictureImportRGBA zuvo_WebPPictureImportRGBA
#define WebPEncode zuvo_WebPEncode
#include <webp/encode.h>

namespace zuvo {
namespace {

bool hasTransparency(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

struct Writing {
    QIODevice *out;
    qint64 written = 0;
};

int writeTo(const uint8_t *data, size_t size, const WebPPicture *picture)
{
    auto *writing = static_cast<Writing *>(picture->custom_ptr);
    try { // nothing may unwind through libwebp
        if (writing->out->write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
        writing->written += qint64(size);
        return 1;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

struct Stopping {
    const std::function<bool()> &stopped;
    bool told = false; // libwebp finishes anyway when told at its last report
};

int goOnUnlessStopped(int, const WebPPicture *picture)
{
    auto *stopping = static_cast<Stopping *>(picture->user_data);
    stopping->told = stopping->told || stopping->stopped();
    return stopping->told ? 0 : 1;
}

struct PictureFree {
    void operator()(WebPPicture *picture) const
    {
        WebPPictureFree(picture);
        delete picture;
    }
};

// Hands the pixels to libwebp, which converts them to its YUV planes as it
// reads them. An opaque 32-bit picture is read where it lies (its bytes are
// B, G, R, X on a little-endian machine); one with transparency is
// unpremultiplied first, as WebP stores straight alpha.
bool importPixels(WebPPicture &picture, const QImage &image, bool transparent)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        const QImage::Format f = image.format();
        const bool wide = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                          || f == QImage::Format_ARGB32_Premultiplied;
        if (wide && !transparent)
            return WebPPictureImportBGRX(&picture, image.constBits(), int(image.bytesPerLine()));
        if (f == QImage::Format_ARGB32)
            return WebPPictureImportBGRA(&picture, image.constBits(), int(image.bytesPerLine()));
    }
    const QImage straight = image.convertToFormat(transparent ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (straight.isNull())
        return false;
    return transparent ? WebPPictureImportRGBA(&picture, straight.constBits(), int(straight.bytesPerLine()))
                       : WebPPictureImportRGBX(&picture, straight.constBits(), int(straight.bytesPerLine()));
}

} // namespace

qint64 webpEncoderBytes(QSize size, bool transparent)
{
    // Peaks measured over the pixels (9-16 MP, quality 50-100, smooth and
    // noise pictures): 2.0-3.2 bytes a pixel opaque, and 23-30 KB of the
    // encoder's own however small the picture. With an alpha plane,
    // coded before the rest on one thread, 15.5 bytes a pixel for a plane of
    // two levels to 33.1 for a plane of noise (its coder's ARGB copies and
    // hash chain, and a backward reference a pixel, two sets of them), and
    // a megabyte of tables and histograms however small the picture.
    const qint64 pixels = qint64(size.width()) * size.height();
    return transparent ? pixels * 40 + (4LL << 20) : pixels * 4 + (64LL << 10);
}

qint64 webpEncoderLeastBytes(QSize size)
{
    // Measured: 15.5 bytes a pixel for a plane of two levels, 17.7 for a
    // gradient; stored uncompressed, 4.6-5.9.
    const qint64 pixels = qint64(size.width()) * size.height();
    return std::min(pixels * 20 + (2LL << 20), webpEncoderBytes(size, true));
}

bool encodeWebp(const QImage &image, int quality, QIODevice *out, const std::function<bool()> &stopped, qint64 holding)
{
    if (image.isNull() || image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION)
        return false;
    try {
        WebPConfig config;
        std::unique_ptr<WebPPicture, PictureFree> picture(new WebPPicture);
        if (!WebPConfigInit(&config) || !WebPPictureInit(picture.get()))
            return false;
        config.quality = float(std::clamp(quality, 0, 100));
        const bool transparent = hasTransparency(image);
        // Analysis on a second thread, as `cwebp -mt` does (the output is
        // the same); with transparency all on this one, where libwebp's
        // allocations are counted, the alpha plane coded first and its
        // coder gone before the rest is.
        config.thread_level = transparent ? 0 : 1;
        std::optional<WebpAllocationLimit> limit;
        if (transparent)
            limit.emplace(holding > 0 ? holding : webpEncoderBytes(image.size(), true));
        // Without it libwebp keeps every token of the picture for its second
        // look (measured 14 bytes a pixel at quality 90, 20 at 100, against
        // 2.4 and 3.2), for a file 0.1 % smaller and no faster.
        config.low_memory = 1;
        picture->width = image.width();
        picture->height = image.height();
        picture->use_argb = 0; // lossy: straight into YUV, no ARGB copy
        if (!importPixels(*picture, image, transparent)) {
            qInfo("WebP encoding failed: the pixels could not be imported");
            return false;
        }
        Writing writing{out};
        picture->writer = &writeTo;
        picture->custom_ptr = &writing;
        Stopping stopping{stopped};
        if (stopped) {
            picture->progress_hook = &goOnUnlessStopped;
            picture->user_data = &stopping;
        }
        bool encoded = WebPEncode(&config, picture.get());
        if (!encoded && limit && limit->refused() && !stopping.told && writing.written == 0) {
            // The alpha coder, which runs first, found no room: nothing is
            // written yet and its memory is back.
            config.alpha_compression = 0;
            encoded = WebPEncode(&config, picture.get());
        }
        if (!encoded) {
            if (picture->error_code != VP8_ENC_ERROR_USER_ABORT)
                qInfo("WebP encoding failed: libwebp error %d", int(picture->error_code));
            return false;
        }
        return !stopping.told;
    } catch (const std::bad_alloc &) {
        qInfo("WebP encoding failed: out of memory");
        return false;
    }
}

QByteArray encodeWebp(const QImage &image, int quality, const std::function<bool()> &stopped)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return encodeWebp(image, quality, &buffer, stopped) ? bytes : QByteArray();
}

} // namespace zuvo
