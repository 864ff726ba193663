#include "webpencoder.h"

#include <QtEndian>

#include <algorithm>
#include <memory>
#include <new>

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

int appendTo(const uint8_t *data, size_t size, const WebPPicture *picture)
{
    auto *out = static_cast<QByteArray *>(picture->custom_ptr);
    try {
        out->append(reinterpret_cast<const char *>(data), qsizetype(size));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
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
bool importPixels(WebPPicture &picture, const QImage &image)
{
    const bool transparent = hasTransparency(image);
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

QByteArray encodeWebp(const QImage &image, int quality, const std::function<bool()> &stopped)
{
    if (image.isNull() || image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION)
        return {};
    try {
        WebPConfig config;
        std::unique_ptr<WebPPicture, PictureFree> picture(new WebPPicture);
        if (!WebPConfigInit(&config) || !WebPPictureInit(picture.get()))
            return {};
        config.quality = float(std::clamp(quality, 0, 100));
        // Analysis and alpha coding on a second thread, as `cwebp -mt` does;
        // the output is the same.
        config.thread_level = 1;
        picture->width = image.width();
        picture->height = image.height();
        picture->use_argb = 0; // lossy: straight into YUV, no ARGB copy
        if (!importPixels(*picture, image)) {
            qInfo("WebP encoding failed: the pixels could not be imported");
            return {};
        }
        QByteArray bytes;
        picture->writer = &appendTo;
        picture->custom_ptr = &bytes;
        Stopping stopping{stopped};
        if (stopped) {
            picture->progress_hook = &goOnUnlessStopped;
            picture->user_data = &stopping;
        }
        if (!WebPEncode(&config, picture.get())) {
            if (picture->error_code != VP8_ENC_ERROR_USER_ABORT)
                qInfo("WebP encoding failed: libwebp error %d", int(picture->error_code));
            return {};
        }
        return stopping.told ? QByteArray() : bytes;
    } catch (const std::bad_alloc &) {
        qInfo("WebP encoding failed: out of memory");
        return {};
    }
}

} // namespace zuvo
