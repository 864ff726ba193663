#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The app's one image decoder (and its WebP encoder). Every screen that shows
// or edits a picture file decodes it here, so the limits, the EXIF turn and
// the damage checks hold everywhere. No QML; every function runs on any thread.
namespace zuvo {

// Pictures larger than this are refused from their header: no phone or camera
// makes them, and decoding them would take gigabytes.
inline constexpr qint64 kMaxImagePixels = 200'000'000;
inline constexpr int kMaxImageSide = 65535;
// Qt's allocation limit for one decoded picture, in MB (Qt's default of 128
// refuses a 6000 x 6000 result). Set by useImageAllocationLimit.
inline constexpr int kImageAllocationLimitMb = 1024;

// How large a decoded picture may come out, in upright pixels. Pictures are
// only ever made smaller; the aspect ratio is kept, each side rounded (halves
// up) and at least 1.
struct ImageTarget {
    enum class Kind {
        full,        // as stored
        longestSide, // the longer side at most `size.width()`
        width,       // the width at most `size.width()`
        covering,    // the smallest size that still covers `size` (for a cropped view)
    };
    Kind kind = Kind::full;
    QSize size;

    static ImageTarget full() { return {}; }
    static ImageTarget longestSide(int side) { return {Kind::longestSide, QSize(side, side)}; }
    static ImageTarget width(int width) { return {Kind::width, QSize(width, 0)}; }
    static ImageTarget covering(QSize box) { return {Kind::covering, box}; }
    friend bool operator==(const ImageTarget &, const ImageTarget &) = default;
};

// The size a picture of upright size `upright` is decoded at for `target`.
// For longestSide: when the longer side L exceeds the cap M, each side s
// becomes round(M / L x s).
QSize targetSize(QSize upright, ImageTarget target);

// Sets Qt's allocation limit for decoded pictures to kImageAllocationLimitMb,
// once per process. Every function here calls it; call it yourself only
// before reading pictures with Qt directly (tests, benchmarks).
void useImageAllocationLimit();

// Decodes the first frame (first page of a TIFF) of a picture found by its
// content, never by a file name, at the size the decoder paints it (a GIF's
// logical screen, an animated WebP's canvas): turned upright by its EXIF
// orientation (the EXIF block of a JPEG, PNG or WebP; a TIFF's own orientation
// tag) and, for a target other than full, read at targetSize (a JPEG
// scales while it decodes, an opaque PNG is scaled row by row as it is read)
// with box averaging. The answer is
// Format_ARGB32_Premultiplied, 8 bits a channel, and carries no text (PNG
// chunks, comments): saving it never leaks a file's metadata. Answers nothing
// (and a reason in `whyNot`, for logs) for bytes that are no picture Qt reads,
// for a picture whose header gives no size or one over kMaxImagePixels or
// kMaxImageSide (refused from its header, before any pixel is allocated; for a
// GIF or WebP the largest width and height of its screen or canvas and of
// every frame), for a picture of more than 2048 x 2048 pixels that its coded
// data cannot hold (a GIF's image data at 2,731 pixels a byte, each frame at
// most its own; a JPEG's first scan at a bit a block; a run-length BMP whose
// runs code under a quarter of its pixels), for an animated WebP, a
// run-length BMP or an arithmetic-coded JPEG over 4096 x 4096 pixels (these
// code an empty canvas in a few bytes), for a PNG with a chunk that runs
// past the end of the file or a critical chunk that does not match its CRC,
// or that ends before IEND, for a JPEG without its end marker or a BMP cut short (Qt would
// show a grey part), and when the result cannot be allocated. Never throws.
std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target = {},
                                  QString *whyNot = nullptr);

// The upright size of a picture from its header only (sides swapped for a
// quarter EXIF turn), or an invalid size for bytes that are no picture Qt
// reads or a picture decodeImage refuses from its header. Never throws.
QSize readImageSize(const QByteArray &bytes);

// The picture as WebP at `quality` (clamped to 0..100), alpha kept. Answers
// empty bytes when the encoder fails (it does above 16,383 pixels a side).
// Never throws.
QByteArray encodeWebp(const QImage &image, int quality);

} // namespace zuvo
