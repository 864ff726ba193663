#pragma once

#include "concurrency/workerfuture.h"
#include "pictures/imagecodec.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The image workers behind the batch converter and the scan screen: one
// conversion, one quick edit, one PDF of many images. Pure functions of their
// copied request; run them on a worker (the InBackground forms pick the pool).
namespace zuvo {

enum class OutputFormat { jpg, png, bmp, webp, gif, tiff };

struct OutputFormatInfo {
    QString label;     // "JPG", "PNG", ...
    QString extension; // no dot
    bool hasQuality = false;
    bool keepsAlpha = false;
};
OutputFormatInfo formatInfo(OutputFormat format);

struct ConversionRequest {
    QByteArray bytes;
    OutputFormat format = OutputFormat::jpg;
    int quality = 90;        // JPEG (clamped to 1..100) and WebP only
    int scalePercent = 100;  // output width in percent of the source width, clamped to 1..400
    bool keepMetadata = false;
    // Stands in for encodeWebp (tests); empty for the real one.
    std::function<QByteArray(const QImage &image, int quality)> webp;
    // The file the output is written to as it is encoded (through a
    // temporary file beside it, renamed once whole: nothing is left there
    // on failure). Empty: the output comes back in ConversionResult::bytes,
    // outside the picture budget, for small pictures only.
    QString outputPath;
};

struct ConversionResult {
    std::optional<QByteArray> bytes; // without an outputPath
    int width = 0;
    int height = 0;
    bool failed = false;
    QString extension;    // of the bytes, no dot: the format's, "png" for a WebP the encoder did not make
    ImageRefusal refusal; // why the source was not decoded, for a failure that is the picture's
    qint64 size = 0;      // of the output, in bytes, in the file or in `bytes`
    // For a conversion refused as too large before its work though its
    // picture alone would open: what it needs at once, and the budget it
    // was weighed against (bytes).
    qint64 needs = 0;
    qint64 budget = 0;
    // The output could not be written where it goes (its folder full or not
    // writable): the failure is the folder's, not the picture's.
    bool unwritten = false;

    static ConversionResult failure() { return {std::nullopt, 0, 0, true, {}, {}, 0}; }
    static ConversionResult refused(ImageRefusal why) { return {std::nullopt, 0, 0, true, {}, why, 0}; }
};

enum class ImageEdit { rotateLeft, rotateRight, flipHorizontal, flipVertical, cropSquare, crop4x3, crop3x2, crop16x9 };

struct EditRequest {
    QByteArray bytes;
    ImageEdit edit = ImageEdit::rotateRight;
};

struct EditResult {
    QByteArray bytes;
    QString extension; // "jpg" for a JPEG source, else "png"
    int width = 0;
    int height = 0;
};

struct ImagesToPdfRequest {
    QList<QByteArray> images; // one image file each, in page order
    // Told (done, total) in pages, from the job's thread, as each page is
    // added; empty for none.
    std::function<void(int done, int total)> progress;
};

// imagesToPdf's answer with the image that stopped it (-1 for none) and,
// when the picture itself was refused, why.
struct ImagesToPdfResult {
    std::optional<QByteArray> pdf;
    int unreadable = -1;
    ImageRefusal refusal;
    bool unwritten = false; // a page's JPEG could not be written to the temporary folder
};

// The picture upright, scaled, flattened on white for formats without alpha
// and encoded, into the request's outputPath where it names one, as each
// encoder codes it. Before any work, the decode's cost, the scaled copy and
// the encoder's memory are weighed together against the picture budget: a
// conversion that cannot fit is refused at once as tooLarge with `needs`;
// one that fits holds them from the start. WebP is encoded here from the
// decoded pixels (no PNG in between) and answers PNG only when the encoder
// gives nothing. With
// keepMetadata, a JPEG or PNG output carries the source's EXIF block with
// its orientation set to 1 (the pixels are upright already). Answers
// ConversionResult::failure() for an output too large to make or encode,
// refused() with the gate's reason for a source it does not decode, a
// failure marked `unwritten` for an output that could not be written, and
// failure() once `stopped` (asked between the steps and while WebP encodes)
// says so. Never throws.
ConversionResult convertImage(const ConversionRequest &request, const std::function<bool()> &stopped = {});

// What convertImage weighs `request` at before its work, from the
// picture's header (its transparency too): the decode, a scaled copy and the
// encoder together, which it reserves, or refuses as `needs` where they do
// not fit the picture budget; 0 for a source refused for other than its
// size. Never throws.
qint64 conversionNeeds(const ConversionRequest &request);

// The upright picture turned, mirrored or cropped to a centred ratio; a JPEG
// source answers JPEG (quality 95, on white), any other PNG. Nothing when the
// source cannot be decoded or the result cannot be encoded. Never throws.
std::optional<EditResult> editImage(const EditRequest &request);

// One page per image, in order (every page of a multi-page TIFF, in its
// order), each page width x 0.75 by height x 0.75 pt (96 px an inch) filled
// by the image as JPEG 92 on white. Pages are decoded on the codec pool, one
// page a job and a few at a time (together no more than the picture budget
// holds), so call this from the job pool
// (imagesToPdfInBackground), never from the codec pool. The request's
// progress hears each page as it is added; once the job's stop is requested
// (jobstop.h: its WorkerFuture cancelled) no further page starts and the
// answer is nothing. Nothing when any image cannot be decoded or encoded:
// no partial PDF. Throws
// std::invalid_argument for an empty list. `unreadable`, when given, gets the
// index of the image that stopped it, else -1; `refusal` the gate's reason
// when that image's picture was refused, `unwritten` whether a page's JPEG
// could not be written where it waited (the temporary folder).
std::optional<QByteArray> imagesToPdf(const ImagesToPdfRequest &request, int *unreadable = nullptr,
                                      ImageRefusal *refusal = nullptr, bool *unwritten = nullptr);

WorkerFuture<ConversionResult> convertImageInBackground(ConversionRequest request);
WorkerFuture<std::optional<EditResult>> editImageInBackground(EditRequest request);
WorkerFuture<ImagesToPdfResult> imagesToPdfInBackground(ImagesToPdfRequest request);

// An opaque copy (Format_RGB32) of the picture over white; null when it
// cannot be allocated.
QImage _flattenOnWhite(const QImage &image);
// The centred crop of ratio a:b (b:a for a portrait picture), sides rounded.
QRect _centerCrop(QSize size, int a, int b);

} // namespace zuvo
