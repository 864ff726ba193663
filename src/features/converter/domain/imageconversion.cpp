#include "imageconversion.h"

#include "pictures/budgetedoutput.h"
#include "pictures/exifblock.h"
#include "pictures/imagecodec.h"
#include "pictures/imagememorybudget.h"
#include "pictures/reservedimage.h"
#include "pictures/webpencoder.h"
#include "gifencoder.h"
#include "jpegtranscode.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "concurrency/jobstop.h"
#include "concurrency/workerpool.h"
#include "pdf/pdfwriterdocument.h"
#include "pdf/pdfwriterpage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stop_token>
#include <functional>
#include <optional>
#include <utility>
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

// What Qt's TIFF writer holds beside the picture: it copies it in chunks
// of at most 16 MB of its bytes and converts each chunk (to 24-bit RGB, or
// RGBA with alpha) before handing its rows to libtiff.
qint64 tiffWriterBytes(QSize size, bool alpha)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    const qint64 chunks = bytes / (16LL << 20) + 1;
    const qint64 chunkPixels = qint64(size.width()) * std::max<qint64>(size.height() / chunks, 1);
    return chunkPixels * (4 + (alpha ? 4 : 3));
}

// What an encoder holds beside the picture it encodes, as it holds it at
// once: GIF's colour planes and tables, WebP's planes, bitstream and alpha
// coder (both write their bytes to the output as they come), TIFF's
// converted chunk. The others write a few rows at a time straight to their
// output. WebP's alpha coder, which holds more the less the plane repeats,
// takes of `room` (what the budget has beside the rest of the conversion)
// up to all it could need, never less than its least; the encoder is held
// to that.
qint64 encoderBytes(OutputFormat format, QSize size, bool alpha, qint64 room)
{
    switch (format) {
    case OutputFormat::gif:
        return gifEncoderBytes(size);
    case OutputFormat::tiff:
        return tiffWriterBytes(size, alpha);
    case OutputFormat::webp:
        if (!alpha)
            return webpEncoderBytes(size, false);
        return std::clamp(room, webpEncoderLeastBytes(size), webpEncoderBytes(size, true));
    default:
        return 0;
    }
}

// The upright size a picture of upright `size` is encoded at, or nothing
// when the scale asks for more than the app makes.
std::optional<QSize> scaledSize(QSize size, int scalePercent)
{
    if (scalePercent == 100)
        return size;
    const int percent = std::clamp(scalePercent, 1, kMaxScalePercent);
    const int width = std::clamp(int(std::lround(percent / 100.0 * size.width())), 1, kMaxScaledWidth);
    // At least 1: a 16000 x 1 picture at 1 % would otherwise be 0 high.
    const qint64 height = std::max<qint64>(1, std::llround(double(size.height()) / size.width() * width));
    if (height > kMaxImageSide || qint64(width) * height > kMaxImagePixels)
        return std::nullopt;
    return QSize(width, int(height));
}

// A conversion weighed from the picture's header before any of its work.
struct ConversionWeight {
    ImageRefusal refusal;  // what it is refused for; none when it may start
    bool unmakeable = false; // the scale asks for more than the app makes
    qint64 decode = 0;     // what the decode reserves for itself
    QSize output;          // upright, as encoded
    qint64 scaled = 0;     // the scaled copy, 0 at 100 %
    qint64 encoder = 0;    // the encoder's, for the transparency the header states
    qint64 whole() const { return decode + scaled + encoder; }
};

// The one reckoning of what a conversion holds: the decode's cost as its
// reader plans it, the scaled copy and the encoder's memory for the
// transparency the header states, so the first answer is the last. They
// are weighed together, as the decoder's buffers and the source's pixels go
// back to the budget (to anyone) while the later steps still need theirs.
ConversionWeight weighConversion(const ConversionRequest &request)
{
    const ImageDecodeWeight decode = weighImageDecode(request.bytes);
    ConversionWeight weight;
    weight.refusal = decode.refusal;
    if (decode.refusal.kind != ImageRefusal::Kind::none)
        return weight; // as the decode would refuse it
    const std::optional<QSize> output = scaledSize(decode.size, request.scalePercent);
    if (!output) {
        weight.unmakeable = true;
        return weight;
    }
    weight.decode = decode.cost;
    weight.output = *output;
    if (request.scalePercent != 100)
        weight.scaled = imageBytes(*output, QImage::Format_ARGB32_Premultiplied);
    const qint64 capacity = ImageMemoryBudget::process().capacity();
    weight.encoder = encoderBytes(request.format, *output, decode.alpha, capacity - weight.decode - weight.scaled);
    if (weight.whole() > capacity)
        weight.refusal = {ImageRefusal::Kind::tooLarge, decode.size};
    return weight;
}

// The conversion refused as too large for the budget, with what it needs.
ConversionResult tooLargeToConvert(ImageRefusal why, qint64 needs)
{
    ConversionResult result = ConversionResult::refused(why);
    result.needs = needs;
    result.budget = ImageMemoryBudget::process().capacity();
    return result;
}

// An output its device refused to write (its folder full or not
// writable): the folder's failure, not the picture's.
struct OutputUnwritten : std::runtime_error {
    explicit OutputUnwritten(const QString &why) : std::runtime_error("the output could not be written: " + why.toStdString()) {}
};

// A file as the encoders see it: writes and seeks go through to it, and a
// write it refused is remembered (the file's own error is cleared by the
// next seek, which TIFF's writer makes).
class WriteWatch : public QIODevice {
public:
    explicit WriteWatch(QFileDevice *file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool refused() const { return m_refused; }
    bool seek(qint64 pos) override { return m_file->seek(pos) && QIODevice::seek(pos); }
    qint64 size() const override { return m_file->size(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_file->write(data, length);
        if (written != length) {
            m_refused = true;
            setErrorString(m_file->errorString());
        }
        return written;
    }

private:
    QFileDevice *m_file;
    bool m_refused = false;
};

// Whether `device` refused a write: a file whose folder is full or cannot
// be written, a BudgetedOutput whose spill found no room.
bool refusedAWrite(const QIODevice *device)
{
    if (const auto *file = dynamic_cast<const WriteWatch *>(device))
        return file->refused();
    if (const auto *budgeted = dynamic_cast<const BudgetedOutput *>(device))
        return budgeted->failed();
    return false;
}

// Passes what is written on to `target`, but holds its first `headBytes`
// and writes them edited (a metadata block goes in near a file's start),
// so the rest streams.
class HeadEditing : public QIODevice {
public:
    HeadEditing(QIODevice *target, qsizetype headBytes, std::function<QByteArray(const QByteArray &)> edit)
        : m_target(target), m_headBytes(headBytes), m_edit(std::move(edit))
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    // Writes the head if the file ended within it.
    bool finish() { return m_written || writeHead(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_written)
            return m_target->write(data, size) == size ? size : -1;
        m_head.append(data, size);
        if (m_head.size() >= m_headBytes && !writeHead())
            return -1;
        return size;
    }

private:
    bool writeHead()
    {
        m_written = true;
        const QByteArray head = m_edit(std::exchange(m_head, {}));
        return m_target->write(head) == head.size();
    }

    QIODevice *m_target;
    qsizetype m_headBytes;
    std::function<QByteArray(const QByteArray &)> m_edit;
    QByteArray m_head;
    bool m_written = false;
};

// Where a conversion's encoder writes: the request's file, through a
// temporary file beside it renamed once whole, or else a buffer.
class Output {
public:
    explicit Output(const QString &path)
    {
        if (path.isEmpty()) {
            m_buffer.setBuffer(&m_bytes);
            m_buffer.open(QIODevice::WriteOnly);
            return;
        }
        m_file.emplace(path);
        if (!m_file->open(QIODevice::WriteOnly))
            throw OutputUnwritten(path + QStringLiteral(": ") + m_file->errorString());
        m_watch.emplace(&*m_file);
    }
    QIODevice *device() { return m_watch ? static_cast<QIODevice *>(&*m_watch) : &m_buffer; }
    bool inMemory() const { return !m_file; }
    void write(const QByteArray &bytes)
    {
        if (device()->write(bytes) != bytes.size())
            throw OutputUnwritten(device()->errorString());
    }
    // The output's size once it is whole (the file in its place).
    qint64 commit()
    {
        const qint64 size = device()->size(); // TIFF's writer goes back to its header last
        if (m_file && !m_file->commit())
            throw OutputUnwritten(m_file->errorString());
        return size;
    }
    QByteArray takeBytes()
    {
        m_buffer.close();
        return std::exchange(m_bytes, {});
    }

private:
    std::optional<QSaveFile> m_file;
    std::optional<WriteWatch> m_watch; // over m_file
    QByteArray m_bytes;
    QBuffer m_buffer;
};

// `image` encoded by Qt's writer for `format` onto `out`.
void writeImage(QIODevice *out, const QImage &image, const char *format, int quality = -1, int compression = -1)
{
    QImageWriter writer(out, format);
    if (quality >= 0)
        writer.setQuality(std::clamp(quality, 0, 100));
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        throw std::runtime_error(std::string(format) + " encoding failed: " + writer.errorString().toStdString());
}

// What pageJpeg throws for a picture the gate refused.
struct PictureRefused : std::runtime_error {
    PictureRefused(ImageRefusal why, const QString &reason)
        : std::runtime_error("image not decoded: " + reason.toStdString()), refusal(why)
    {
    }
    ImageRefusal refusal;
};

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

// `image` ready for the JPEG writer with no unheld second picture: as it
// is without an alpha channel (the writer takes any format a row at a
// time), else drawn on white in its own pixels or in a copy the budget
// holds. False when the budget refuses that copy (why in `refusal`).
bool readyForJpeg(QImage &image, ImageRefusal *refusal)
{
    if (!image.hasAlphaChannel() || flattenOnWhiteInPlace(image))
        return true;
    refusal->size = image.size();
    std::optional<QImage> drawn = makeReservedImage(image.size(), QImage::Format_RGB32, image.sizeInBytes(),
                                                    [&] { return _flattenOnWhite(image); }, refusal);
    if (!drawn)
        return false;
    image = *std::move(drawn);
    return true;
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
    // traffic of a page).
    QImage flat = *std::move(image);
    if (flat.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(flat))
        flat.reinterpretAsFormat(QImage::Format_RGB32);
    else if (!readyForJpeg(flat, &refusal))
        throw PictureRefused(refusal, QStringLiteral("no memory to draw the picture on white"));
    // The JPEG grows beside the picture within what the budget spares; the
    // rest waits in a file until the picture is freed.
    BudgetedOutput jpeg;
    try {
        writeImage(&jpeg, flat, "jpeg", kPdfJpegQuality);
    } catch (const std::runtime_error &) {
        if (refusedAWrite(&jpeg))
            throw OutputUnwritten(jpeg.errorString());
        throw;
    }
    flat = QImage();
    return jpeg.take();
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
    std::optional<Output> output;
    const auto unwritten = [](const char *why) {
        qInfo("Image conversion failed: %s", why);
        ConversionResult result = ConversionResult::failure();
        result.unwritten = true;
        return result;
    };
    try {
        if (stop())
            return ConversionResult::failure();
        const ConversionWeight weight = weighConversion(request);
        if (weight.unmakeable)
            return ConversionResult::failure();
        if (weight.refusal.kind == ImageRefusal::Kind::tooLarge && weight.whole() > 0)
            return tooLargeToConvert(weight.refusal, weight.whole());
        if (weight.refusal.kind != ImageRefusal::Kind::none)
            return ConversionResult::refused(weight.refusal);
        // What follows the decode is held from before it: a job that starts
        // meanwhile cannot leave this one short after its work.
        ImageRefusal held;
        std::optional<ImageReservation> encoding = reserveImageMemory(weight.encoder, weight.decode + weight.scaled, &held);
        std::optional<ImageReservation> scaling;
        if (encoding)
            scaling = reserveImageMemory(weight.scaled, weight.decode + weight.encoder, &held);
        if (!scaling)
            return ConversionResult::refused({held.kind, weight.output});
        // Decoded upright (the EXIF turn is applied by the decoder).
        ImageRefusal refusal;
        QByteArray readExif; // as the decoder's header read found it
        std::optional<QImage> decoded = decodeImage(request.bytes, ImageTarget::full(), nullptr, &refusal, &readExif);
        if (!decoded)
            return ConversionResult::refused(refusal);
        QImage image = std::move(*decoded);
        if (stop())
            return ConversionResult::failure();
        if (image.size() != weight.output) {
            QImage made = image.scaled(weight.output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (made.isNull())
                return ConversionResult::failure();
            image = holdingReservation(std::move(made), *std::move(scaling));
            if (image.isNull())
                return ConversionResult::failure();
        }
        scaling.reset();
        const OutputFormatInfo info = formatInfo(request.format);
        readyForEncoder(image, request.format);
        if (image.isNull() || stop())
            return ConversionResult::failure();
        QString extension = info.extension;
        output.emplace(request.outputPath);
        // The pixels are upright now, so a carried block must say so too,
        // or viewers would turn the picture a second time. It goes in after
        // the JPEG's JFIF segment or the PNG's header chunk, both within the
        // first bytes the encoder writes.
        QByteArray exif;
        if (request.keepMetadata && (request.format == OutputFormat::jpg || request.format == OutputFormat::png))
            exif = withUprightOrientation(readExif);
        const auto writeWithExif = [&](const char *format, int quality) {
            if (exif.isEmpty())
                return writeImage(output->device(), image, format, quality);
            const bool jpeg = request.format == OutputFormat::jpg;
            HeadEditing head(output->device(), 4096, [&](const QByteArray &first) {
                return jpeg ? insertExifIntoJpeg(first, exif) : insertExifIntoPng(first, exif);
            });
            writeImage(&head, image, format, quality);
            if (!head.finish())
                throw std::runtime_error("the output could not be written");
        };
        switch (request.format) {
        case OutputFormat::jpg:
            writeWithExif("jpeg", std::clamp(request.quality, 1, 100));
            break;
        case OutputFormat::png:
            writeWithExif("png", -1);
            break;
        case OutputFormat::webp: {
            const int quality = std::clamp(request.quality, 0, 100);
            bool encoded = false;
            try {
                if (request.webp) {
                    const QByteArray bytes = request.webp(image, quality);
                    if (!bytes.isEmpty()) {
                        output->write(bytes);
                        encoded = true;
                    }
                } else {
                    encoded = encodeWebp(image, quality, output->device(), stop, weight.encoder);
                }
            } catch (const std::exception &e) {
                qInfo("WebP encoder failed: %s", e.what());
            }
            if (stop())
                return ConversionResult::failure();
            if (!encoded && refusedAWrite(output->device()))
                throw OutputUnwritten(output->device()->errorString());
            if (!encoded) { // kept as PNG, unless the encoder had begun its output
                if (output->device()->pos() != 0)
                    return ConversionResult::failure();
                writeImage(output->device(), image, "png");
                extension = QStringLiteral("png");
            }
            break;
        }
        case OutputFormat::bmp:
            writeImage(output->device(), image, "bmp");
            break;
        case OutputFormat::gif:
            encodeGif(image, output->device());
            break;
        case OutputFormat::tiff:
            writeImage(output->device(), image, "tiff", -1, 1); // LZW: Qt writes TIFF uncompressed by default
            break;
        }
        const qint64 size = output->commit();
        std::optional<QByteArray> bytes;
        if (output->inMemory())
            bytes = output->takeBytes();
        return {bytes, image.width(), image.height(), false, extension, {}, size};
    } catch (const OutputUnwritten &e) {
        return unwritten(e.what());
    } catch (const std::exception &e) {
        // Each encoder tells a refused write its own way ("Unknown error",
        // "disk full?"): the device says whether it refused one.
        if (output && refusedAWrite(output->device()))
            return unwritten(e.what());
        // The encoder refuses some sizes (JPEG above 65,500 pixels a side).
        qInfo("Image conversion failed: %s", e.what());
        return ConversionResult::failure();
    }
}

qint64 conversionNeeds(const ConversionRequest &request)
{
    const ConversionWeight weight = weighConversion(request);
    return weight.unmakeable ? 0 : weight.whole();
}

std::optional<EditResult> editImage(const EditRequest &request)
{
    try {
        const bool jpeg = isJpeg(request.bytes);
        // The edited copy is weighed with the decode and held from before
        // it, as a conversion's are: no decode is done for a copy that
        // cannot be made.
        const ImageDecodeWeight decode = weighImageDecode(request.bytes);
        if (decode.refusal.kind != ImageRefusal::Kind::none)
            return std::nullopt;
        const QSize editedTo = editedSize(decode.size, request.edit);
        const qint64 copy = imageBytes(editedTo, QImage::Format_ARGB32_Premultiplied);
        std::optional<ImageReservation> copying = reserveImageMemory(copy, decode.cost);
        if (!copying)
            return std::nullopt;
        std::optional<QImage> decoded = decodeImage(request.bytes);
        if (!decoded)
            return std::nullopt;
        QImage edited = applyEdit(*decoded, request.edit);
        decoded.reset(); // the decoded picture goes as soon as the copy is made
        if (edited.isNull())
            return std::nullopt;
        edited = holdingReservation(std::move(edited), *std::move(copying));
        if (edited.isNull())
            return std::nullopt;
        ImageRefusal refused;
        if (jpeg && !readyForJpeg(edited, &refused))
            return std::nullopt;
        // The encoding within what the budget spares beside the copy, as a
        // PDF page's.
        BudgetedOutput encoded;
        writeImage(&encoded, edited, jpeg ? "jpeg" : "png", jpeg ? kEditJpegQuality : -1);
        const QSize size = edited.size();
        edited = QImage();
        return EditResult{encoded.take(), jpeg ? QStringLiteral("jpg") : QStringLiteral("png"), size.width(),
                          size.height()};
    } catch (const std::exception &e) {
        qInfo("Image edit failed: %s", e.what());
        return std::nullopt;
    }
}

std::optional<QByteArray> imagesToPdf(const ImagesToPdfRequest &request, int *unreadable, ImageRefusal *refusal,
                                      bool *unwritten)
{
    if (unreadable)
        *unreadable = -1;
    if (refusal)
        *refusal = {};
    if (unwritten)
        *unwritten = false;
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
        qint64 cost; // what its decode reserves
        WorkerFuture<QByteArray> jpeg;
    };
    QList<Job> jobs; // in page order
    // The pages of each file, from its header (no picture: 1, its decode tells why).
    QList<int> pages;
    for (const QByteArray &bytes : request.images)
        pages << std::max(1, imagePageCount(bytes));
    const int total = std::accumulate(pages.cbegin(), pages.cend(), 0);
    qsizetype file = 0; // the next page to start is page `page` of this file
    int page = 0;
    int done = 0;
    const std::stop_token stop = currentJobStop();
    // The pages in flight reserve at most the whole budget between them (one
    // page whatever it costs): a page never waits for the budget behind
    // pages of the same PDF, which could outlast a wait (a fax of 200 MP
    // pages).
    const qint64 capacity = ImageMemoryBudget::process().capacity();
    qint64 inFlight = 0;
    std::optional<qint64> nextCost;
    const auto startMore = [&] {
        while (file < request.images.size() && jobs.size() < window && !stop.stop_requested()) {
            const QByteArray &bytes = request.images[file];
            if (!nextCost)
                nextCost = imageDecodeCost(bytes, ImageTarget::full().atPage(page));
            if (!jobs.isEmpty() && inFlight + *nextCost > capacity)
                return;
            inFlight += *nextCost;
            jobs.append({file, *std::exchange(nextCost, std::nullopt),
                         runInBackground(WorkerPool::codec(), [bytes, page] { return pageJpeg(bytes, page); })});
            if (++page == pages[file]) {
                ++file;
                page = 0;
            }
        }
    };
    const auto giveUp = [&] {
        // No job may outlive the call.
        for (Job &job : jobs)
            waitQuietly(job.jpeg);
    };
    try {
        if (request.progress)
            request.progress(0, total);
        startMore();
        while (!jobs.isEmpty()) {
            if (stop.stop_requested()) { // the pages in flight stop with this job
                giveUp();
                return std::nullopt;
            }
            if (unreadable)
                *unreadable = int(jobs.first().file);
            const QByteArray jpeg = jobs.first().jpeg.result();
            inFlight -= jobs.takeFirst().cost;
            startMore();
            const pdf::PdfImage image = document.addJpeg(jpeg);
            const double width = image.width * kPointsPerPixel;
            const double height = image.height * kPointsPerPixel;
            document.addPage({width, height, {}}).drawImage(image, QRectF(0, 0, width, height));
            if (request.progress)
                request.progress(++done, total);
        }
        if (stop.stop_requested())
            return std::nullopt;
    } catch (const std::exception &e) {
        if (const auto *refused = dynamic_cast<const PictureRefused *>(&e); refused && refusal)
            *refusal = refused->refusal;
        if (unwritten && dynamic_cast<const OutputUnwritten *>(&e))
            *unwritten = true;
        // All or nothing.
        giveUp();
        if (stop.stop_requested()) { // a page that stopped with the job is no failure of its picture
            if (unreadable)
                *unreadable = -1;
            return std::nullopt;
        }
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
        result.pdf = imagesToPdf(request, &result.unreadable, &result.refusal, &result.unwritten);
        return result;
    });
}

} // namespace zuvo
