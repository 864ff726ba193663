#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <functional>

// Encoding an edited picture for saving. Any thread (the future form runs on
// the codec pool).
namespace zuvo {

enum class ExportFormat { jpg, png, webp };

// The text of the format's chip: "JPG", "PNG", "WebP".
QString label(ExportFormat format);
// The saved file's extension, no dot: "jpg", "png", "webp".
QString fileExtension(ExportFormat format);

struct ExportResult {
    QByteArray bytes;
    QString extension;     // "jpg", "png" or "webp", no dot
    bool fellBack = false; // WebP was asked for and PNG came out
};

// What an encode worker gets (a copy; it shares nothing).
struct EncodeRequest {
    QImage image;
    bool jpg = false; // JPEG, else PNG
    int quality = 90; // JPEG only, clamped to 1..100
};

// PNG with alpha, or JPEG over white (JPEG has no alpha) at the clamped
// quality. Throws std::runtime_error when encoding fails.
QByteArray _encodeRaster(const EncodeRequest &request);

// Encodes a picture as WebP; empty bytes (or an exception) mean it failed.
using WebpEncoder = std::function<QByteArray(const QImage &image, int quality)>;

// The image encoded as `format`. WebP comes from `webp` (encodeWebp by
// default); when that fails the answer is PNG with `fellBack` set. Throws
// std::runtime_error when JPEG or PNG encoding fails.
ExportResult exportImage(const QImage &image, ExportFormat format, int quality,
                         const WebpEncoder &webp = {});

// exportImage on the codec pool (the future carries its exception).
WorkerFuture<ExportResult> exportImageInBackground(QImage image, ExportFormat format, int quality);

} // namespace zuvo
