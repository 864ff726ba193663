#include "imageconversion.h"

#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/reservedimage.h"
#include "pictures/webpencoder.h"
#include "gifencoder.h"
#include "jpegtranscode.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "concurrency/workerpool.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zuvo {

namespace {

constexpr int kMaxScalePercent = 400;
constexpr int kMaxScaledWidth = 16000;
constexpr int kEditJpegQuality = 95;
constexpr int kPdfJpegQuality = 92;
constexpr double kPointsPerPixel = 0.75; // 72 pt / 96 px

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// Made ready in its own pixels for `format`'s encoder, with no second
// picture: over white for formats without alpha; else opaque pictures drop
// their alpha channel (so formats that keep alpha do not write one for
// nothing) and the rest go to straight alpha, which the encoders would
// otherwise make a whole copy for. GIF always takes straight alpha: its
// encoder reads nothing else without a copy.
void readyForEncoder(QImage &image, OutputFormat format)
{
    if (!formatInfo(format).keepsAlpha) {
        if (!flattenOnWhiteInPlace(image))
            image = _flattenOnWhite(image);
    } else if (format != OutputFormat::gif && image.format() == QImage::Format_ARGB32_Premultiplied
               && isOpaque(image)) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        unpremultiplyInPlace(image);
    }
}

// What an encoder holds beside the picture it encodes: the GIF encoder's
// colour planes and indexes, the WebP encoder's YUV planes; the others
// write a few rows at a time.
qint64 encoderBytes(OutputFormat format, QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    switch (format) {
    case OutputFormat::gif:
        return 4 * pixels;
    case OutputFormat::webp: // libwebp's YUV 4:2:0 planes
        return pixels * 3 / 2;
    default:
        return 0;
    }
}

// What pageJpeg throws for a picture the gate refused.
struct PictureRefused : std::runtime_error {
    PictureRefused(ImageRefusal why, const QString &reason)
        : std::runtime_error("image not decoded: " + reason.toStdString()), refusal(why)
    {
    }
    ImageRefusal refusal;
};

QByteArray encodeTiff(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW: Qt writes TIFF uncompressed by default
    if (!writer.write(image))
        throw std::runtime_error("tiff encoding failed: " + writer.errorString().toStdString());
    return out;
}

bool isJpeg(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

QImage applyEdit(const QImage &image, ImageEdit edit)
{
    auto crop = [&](int a, int b) { return image.copy(_centerCrop(image.size(), a, b)); };
    switch (edit) {
    case ImageEdit::rotateLeft:
        return image.transformed(QTransform().rotate(270));
    case ImageEdit::rotateRight:
        return image.transformed(QTransform().rotate(90));
    case ImageEdit::flipHorizontal:
        return image.mirrored(true, false);
    case ImageEdit::flipVertical:
        return image.mirrored(false, true);
    case ImageEdit::cropSquare:
        return crop(1, 1);
    case ImageEdit::crop4x3:
        return crop(4, 3);
    case ImageEdit::crop3x2:
        return crop(3, 2);
    case ImageEdit::crop16x9:
        return crop(16, 9);
    }
    return image;
}

// The size applyEdit answers for a picture of `size`.
QSize editedSize(QSize size, ImageEdit edit)
{
    switch (edit) {
    case ImageEdit::rotateLeft:
    case ImageEdit::rotateRight:
        return size.transposed();
    case ImageEdit::flipHorizontal:
    case ImageEdit::flipVertical:
        return size;
    case ImageEdit::cropSquare:
        return _centerCrop(size, 1, 1).size();
    case ImageEdit::crop4x3:
        return _centerCrop(size, 4, 3).size();
    case ImageEdit::crop3x2:
        return _centerCrop(size, 3, 2).size();
    case ImageEdit::crop16x9:
        return _centerCrop(size, 16, 9).size();
    }
    return size;
}

// One PDF page's JPEG from page `page` of the file; throws PictureRefused
// when the picture cannot be decoded, std::runtime_error when it cannot be
// encoded.
QByteArray pageJpeg(const QByteArray &file, int page)
{
    // Most photos: straight from file to page, a few rows at a time.
    if (page == 0) {
        if (std::optional<QByteArray> direct = transcodePlainJpeg(file, kPdfJpegQuality))
            return *std::move(direct);
    }
    QString whyNot;
    ImageRefusal refusal;
    std::optional<QImage> image = decodeImage(file, ImageTarget::full().atPage(page), &whyNot, &refusal);
    if (!image)
        throw PictureRefused(refusal, whyNot);
    // A photo is opaque: its pixels serve as they are (half the memory
    // traffic of a page); the rest are drawn on white in their own pixels, no
    // second picture beside them.
    QImage flat = *std::move(image);
    if (flat.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(flat))
        flat.reinterpretAsFormat(QImage::Format_RGB32);
    else if (!flattenOnWhiteInPlace(flat))
        flat = _flattenOnWhite(flat);
    if (flat.isNull())
        throw std::runtime_error("image too large to flatten");
    return encodeImage(flat, "jpeg", kPdfJpegQuality);
}

} // namespace

OutputFormatInfo formatInfo(OutputFormat format)
{
    switch (format) {
    case OutputFormat::jpg:
        return {QStringLiteral("JPG"), QStringLiteral("jpg"), true, false};
    case OutputFormat::png:
        return {QStringLiteral("PNG"), QStringLiteral("png"), false, true};
    case OutputFormat::bmp:
        return {QStringLiteral("BMP"), QStringLiteral("bmp"), false, false};
    case OutputFormat::webp:
        return {QStringLiteral("WebP"), QStringLiteral("webp"), true, true};
    case OutputFormat::gif:
        return {QStringLiteral("GIF"), QStringLiteral("gif"), false, true};
    case OutputFormat::tiff:
        return {QStringLiteral("TIFF"), QStringLiteral("tiff"), false, true};
    }
    return {};
}

QImage _flattenOnWhite(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QRect _centerCrop(QSize size, int a, int b)
{
    const int w = size.width();
    const int h = size.height();
    const double ratio = w < h ? double(b) / a : double(a) / b;
    int cropWidth = w;
    int cropHeight = int(std::lround(w / ratio));
    if (cropHeight > h) {
        cropHeight = h;
        cropWidth = std::min(w, int(std::lround(h * ratio)));
    }
    const int x = int(std::lround((w - cropWidth) / 2.0));
    const int y = int(std::lround((h - cropHeight) / 2.0));
    return {x, y, std::max(1, cropWidth), std::max(1, cropHeight)};
}

ConversionResult convertImage(const ConversionRequest &request, const std::function<bool()> &stopped)
{
    bool told = false; // once stopped, stopped for good
    const auto stop = [&] { return told = told || (stopped && stopped()); };
    try {
        if (stop())
            return ConversionResult::failure();
        // Decoded upright (the EXIF turn is applied by the decoder).
        ImageRefusal refusal;
        std::optional<QImage> decoded = decodeImage(request.bytes, ImageTarget::full(), nullptr, &refusal);
        if (!decoded)
            return ConversionResult::refused(refusal);
        QImage image = std::move(*decoded);
        if (stop())
            return ConversionResult::failure();
        if (request.scalePercent != 100) {
            const int percent = std::clamp(request.scalePercent, 1, kMaxScalePercent);
            const int width = std::clamp(int(std::lround(percent / 100.0 * image.width())), 1, kMaxScaledWidth);
            // At least 1: a 16000 x 1 picture at 1 % would otherwise be 0 high.
            const qint64 height = std::max<qint64>(
                1, std::llround(double(image.height()) / image.width() * width));
            if (height > kMaxImageSide || qint64(width) * height > kMaxImagePixels)
                return ConversionResult::failure();
            // The scaled copy is reserved beside the decoded picture it is made from.
            std::optional<QImage> scaled = makeReservedImage(
                QSize(width, int(height)), image.format(), image.sizeInBytes(),
                [&] { return image.scaled(width, int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
            if (!scaled)
                return ConversionResult::failure();
            image = *std::move(scaled);
        }
        const OutputFormatInfo info = formatInfo(request.format);
        readyForEncoder(image, request.format);
        if (image.isNull() || stop())
            return ConversionResult::failure();
        std::optional<ImageReservation> encoding =
            reserveImageMemory(encoderBytes(request.format, image.size()), image.sizeInBytes());
        if (!encoding)
            return ConversionResult::failure();

        QByteArray bytes;
        QString extension = info.extension;
        switch (request.format) {
        case OutputFormat::jpg:
            bytes = encodeImage(image, "jpeg", std::clamp(request.quality, 1, 100));
            break;
        case OutputFormat::png:
            bytes = encodeImage(image, "png");
            break;
        case OutputFormat::webp: {
            const int quality = std::clamp(request.quality, 0, 100);
            try {
                bytes = request.webp ? request.webp(image, quality) : encodeWebp(image, quality, stop);
            } catch (const std::exception &e) {
                qInfo("WebP encoder failed: %s", e.what());
            }
            if (stop())
                return ConversionResult::failure();
            if (bytes.isEmpty()) { // kept as PNG
                bytes = encodeImage(image, "png");
                extension = QStringLiteral("png");
            }
            break;
        }
        case OutputFormat::bmp:
            bytes = encodeImage(image, "bmp");
            break;
        case OutputFormat::gif:
            bytes = encodeGif(image);
            break;
        case OutputFormat::tiff:
            bytes = encodeTiff(image);
            break;
        }
        // The pixels are upright now, so the carried block must say so too,
        // or viewers would turn the picture a second time.
        if (request.keepMetadata) {
            const QByteArray exif = withUprightOrientation(readExifBlock(request.bytes));
            if (request.format == OutputFormat::jpg)
                bytes = insertExifIntoJpeg(bytes, exif);
            else if (request.format == OutputFormat::png)
                bytes = insertExifIntoPng(bytes, exif);
        }
        return {bytes, image.width(), image.height(), false, extension, {}};
    } catch (const std::exception &e) {
        // The encoder refuses some sizes (JPEG above 65,500 pixels a side).
        qInfo("Image conversion failed: %s", e.what());
        return ConversionResult::failure();
    }
}

std::optional<EditResult> editImage(const EditRequest &request)
{
    try {
        const bool jpeg = isJpeg(request.bytes);
        std::optional<QImage> decoded = decodeImage(request.bytes);
        if (!decoded)
            return std::nullopt;
        // The edited copy is reserved beside the decoded picture, which goes
        // as soon as the copy is made.
        std::optional<QImage> made = makeReservedImage(editedSize(decoded->size(), request.edit), decoded->format(),
                                                       decoded->sizeInBytes(),
                                                       [&] { return applyEdit(*decoded, request.edit); });
        decoded.reset();
        if (!made)
            return std::nullopt;
        QImage edited = *std::move(made);
        if (jpeg) {
            if (!flattenOnWhiteInPlace(edited))
                edited = _flattenOnWhite(edited);
            if (edited.isNull())
                return std::nullopt;
            return EditResult{encodeImage(edited, "jpeg", kEditJpegQuality), QStringLiteral("jpg"),
                              edited.width(), edited.height()};
        }
        return EditResult{encodeImage(edited, "png"), QStringLiteral("png"), edited.width(), edited.height()};
    } catch (const std::exception &e) {
        qInfo("Image edit failed: %s", e.what());
        return std::nullopt;
    }
}

std::optional<QByteArray> imagesToPdf(const ImagesToPdfRequest &request, int *unreadable, ImageRefusal *refusal)
{
    if (unreadable)
        *unreadable = -1;
    if (refusal)
        *refusal = {};
    if (request.images.isEmpty())
        throw std::invalid_argument("imagesToPdf: no images");
    pdf::PdfWriterDocument document;
    // A window of pages in flight: every codec thread busy, few pages
    // decoded at once (one page of a multi-page TIFF a job), pages added in
    // order. The next page starts as soon as the oldest is taken, not once a
    // whole batch is done.
    const qsizetype window = std::max(1, WorkerPool::codec().maxThreadCount());
    struct Job {
        qsizetype file;
        WorkerFuture<QByteArray> jpeg;
    };
    QList<Job> jobs; // in page order
    qsizetype file = 0; // the next page to start is page `page` of this file
    int page = 0;
    int pages = 0;      // of that file, counted when its first page starts
    const auto startNext = [&] {
        const QByteArray &bytes = request.images[file];
        if (page == 0)
            pages = std::max(1, imagePageCount(bytes)); // no picture: its decode tells why
        jobs.append({file, runInBackground(WorkerPool::codec(), [bytes, page] { return pageJpeg(bytes, page); })});
        if (++page == pages) {
            ++file;
            page = 0;
        }
    };
    try {
        while (file < request.images.size() && jobs.size() < window)
            startNext();
        while (!jobs.isEmpty()) {
            if (unreadable)
                *unreadable = int(jobs.first().file);
            const QByteArray jpeg = jobs.first().jpeg.result();
            jobs.removeFirst();
            if (file < request.images.size())
                startNext();
            const pdf::PdfImage image = document.addJpeg(jpeg);
            const double width = image.width * kPointsPerPixel;
            const double height = image.height * kPointsPerPixel;
            document.addPage({width, height, {}}).drawImage(image, QRectF(0, 0, width, height));
        }
    } catch (const std::exception &e) {
        if (const auto *refused = dynamic_cast<const PictureRefused *>(&e); refused && refusal)
            *refusal = refused->refusal;
        // All or nothing; no job may outlive the call.
        for (Job &job : jobs)
            waitQuietly(job.jpeg);
        qInfo("Images to PDF failed: %s", e.what());
        return std::nullopt;
    }
    if (unreadable)
        *unreadable = -1;
    return document.save();
}

WorkerFuture<ConversionResult> convertImageInBackground(ConversionRequest request)
{
    return runInBackground<ConversionResult>(WorkerPool::codec(),
                                             [request = std::move(request)](QPromise<ConversionResult> &promise) {
                                                 // A cancelled future stops the work at its next step.
                                                 const auto cancelled = [&promise] { return promise.isCanceled(); };
                                                 if (!cancelled())
                                                     promise.addResult(convertImage(request, cancelled));
                                             });
}

WorkerFuture<std::optional<EditResult>> editImageInBackground(EditRequest request)
{
    return runInBackground(WorkerPool::codec(), [request = std::move(request)] { return editImage(request); });
}

WorkerFuture<ImagesToPdfResult> imagesToPdfInBackground(ImagesToPdfRequest request)
{
    // The job pool: imagesToPdf waits for jobs of the codec pool.
    return runInBackground(WorkerPool::jobs(), [request = std::move(request)] {
        ImagesToPdfResult result;
        result.pdf = imagesToPdf(request, &result.unreadable, &result.refusal);
        return result;
    });
}

} // namespace zuvo
