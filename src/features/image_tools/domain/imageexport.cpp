/*
 * Turns an edited picture into file bytes as JPEG, PNG or WebP. exportImage picks the path: JPEG
 * and PNG go through _encodeRaster, and WebP through a supplied or default encoder with PNG as the
 * fallback. exportImageInBackground runs the same call on the codec pool.
 */
#include "imageexport.h"

#include "pictures/imagecodec.h"
#include "pictures/webpencoder.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "concurrency/workerpool.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace zuvo {

QString label(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpg:
        return QStringLiteral("JPG");
    case ExportFormat::png:
        return QStringLiteral("PNG");
    case ExportFormat::webp:
        return QStringLiteral("WebP");
    }
    // Reached only for a value outside the enum, which gets an empty string.
    return {};
}

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpg:
        return QStringLiteral("jpg");
    case ExportFormat::png:
        return QStringLiteral("png");
    case ExportFormat::webp:
        return QStringLiteral("webp");
    }
    return {};
}

QByteArray _encodeRaster(const EncodeRequest &request)
{
    if (!request.jpg) {
        // Qt straightens premultiplied pixels itself: a half-transparent red
        // stays full red at half alpha instead of darkening.
        return encodeImage(request.image, "png");
    }
    // JPEG has no alpha, so the picture is painted over an opaque white canvas first; transparent
    // areas come out white.
    QImage flat(request.image.size(), QImage::Format_RGB32);
    // A null image here means the canvas could not be allocated.
    if (flat.isNull())
        throw std::runtime_error("Could not allocate the image");
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, request.image);
    return encodeImage(flat, "jpeg", std::clamp(request.quality, 1, 100));
}

ExportResult exportImage(const QImage &image, ExportFormat format, int quality, const WebpEncoder &webp)
{
    switch (format) {
    case ExportFormat::jpg:
        return {_encodeRaster({image, true, quality}), QStringLiteral("jpg"), false};
    case ExportFormat::png:
        return {_encodeRaster({image, false, quality}), QStringLiteral("png"), false};
    case ExportFormat::webp:
        break;
    }
    QByteArray bytes;
    // A thrown exception and empty bytes both count as failure; the exception is only logged.
    try {
        bytes = webp ? webp(image, quality) : encodeWebp(image, quality);
    } catch (const std::exception &e) {
        qInfo("WebP encoder failed: %s", e.what());
    }
    if (!bytes.isEmpty())
        return {bytes, QStringLiteral("webp"), false};
    // The PNG fallback sets fellBack so the result shows the WebP was not produced; this encode
    // can still throw.
    return {_encodeRaster({image, false, quality}), QStringLiteral("png"), true};
}

WorkerFuture<ExportResult> exportImageInBackground(QImage image, ExportFormat format, int quality)
{
    // The image is moved into the task, and the default WebP encoder is used.
    return runInBackground(WorkerPool::codec(), [image = std::move(image), format, quality] {
        return exportImage(image, format, quality);
    });
}

} // namespace zuvo
