#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The app's one gate for pictures. Every decode of a
// picture file in the app goes through here: the format is read from the
// bytes (the accepted formats only, whatever the file's name), the memory
// the decode will hold is known from the header before a pixel is
// allocated, and it is reserved from the process's ImageMemoryBudget until
// the returned picture's pixels are freed. No QML; any thread.
namespace zuvo {

// The outer bound: pictures larger than this are refused from their header
// whatever the budget (no phone or camera makes them).
inline constexpr qint64 kMaxImagePixels = 200'000'000;
inline constexpr int kMaxImageSide = 65535;
// Qt's own allocation limit for one decoded picture, in MB: above any
// budget, so the budget decides. Set by useImageAllocationLimit.
inline constexpr int kImageAllocationLimitMb = 4096;
// What a preview may hold at the picture's full size while it is decoded
// (decoded whole where its decoder cannot read at the shown size, a lossless
// WebP's packed pixels, a progressive JPEG's coefficients: 72 MB for a 24 MP
// photo); a larger one shows the placeholder.
inline constexpr qint64 kPreviewMemoryBytes = 96LL * 1024 * 1024;

// Why a picture was not decoded, for the screen that shows it.
struct ImageRefusal {
    enum class Kind {
        none,
        notAPicture, // "a picture the app does not read": no accepted format by its content
        damaged,     // its bytes contradict themselves or end early
        tooLarge,    // "too large to open on this computer": over the outer bound or the whole budget
        busy,        // others held the budget for longer than a decode may wait
    };
    Kind kind = Kind::none;
    QSize size; // the picture's size as stored, where its header gave one
};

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
    // Shown smaller than it is, for a look only: a decoder that cannot read
    // at the size decodes whole only within kPreviewMemoryBytes.
    bool preview = false;

    static ImageTarget full() { return {}; }
    static ImageTarget longestSide(int side) { return {Kind::longestSide, QSize(side, side)}; }
    static ImageTarget width(int width) { return {Kind::width, QSize(width, 0)}; }
    static ImageTarget covering(QSize box) { return {Kind::covering, box}; }
    ImageTarget asPreview() const { return {kind, size, true}; }
    friend bool operator==(const ImageTarget &, const ImageTarget &) = default;
};

// The size a picture of upright size `upright` is decoded at for `target`.
// For longestSide: when the longer side L exceeds the cap M, each side s
// becomes round(M / L x s).
QSize targetSize(QSize upright, ImageTarget target);

// Sets Qt's allocation limit for decoded pictures to kImageAllocationLimitMb
// and silences libtiff's printing handlers, once per process. Every function here calls it; call it yourself only
// before reading pictures with Qt directly (tests, benchmarks).
void useImageAllocationLimit();

// Decodes the first frame (first page of a TIFF) of a JPEG, PNG, GIF, BMP,
// WebP or TIFF found by its content, at the size the decoder paints it (a
// GIF's logical screen, an animated WebP's canvas): turned upright by its
// EXIF orientation (the EXIF block of a JPEG, PNG or WebP; a TIFF's own
// orientation tag) and, for a target other than full, read at targetSize
// (a JPEG scales while it decodes, an 8-bit opaque colour PNG is scaled row
// by row as it is read, a TIFF is read by libtiff a row, a strip or a row of
// tiles at a time and averaged as it comes, a still WebP is scaled by
// libwebp as it decodes (a lossless one holds its palette-packed pixels
// meanwhile); the rest are box-averaged from their decoded form without
// widening it to 32 bits first). The answer is
// Format_ARGB32_Premultiplied, 8 bits a channel, and carries no text (PNG
// chunks, comments): saving it never leaks a file's metadata.
//
// Before anything is allocated the cost is known: the stated pixels times
// the bytes a pixel of the decoder's output, plus every copy the path holds
// at once (a turn, the 32-bit form, the smaller picture). It is reserved from
// ImageMemoryBudget::process(), waiting for others while it does not fit
// (never on the interface thread), and given back when the returned
// picture's pixels (and all its copies that share them) are freed.
//
// Answers nothing, a reason in `whyNot` (for logs) and its kind in
// `refusal` (for the screen) for: bytes of no accepted format (notAPicture);
// a header that gives no size, a GIF's first frame whose data cannot code
// its rectangle, a Huffman JPEG whose first scan has under a bit a block, a
// PNG chunk past the end or a critical chunk that does not match its CRC or
// no IEND, a JPEG without its end marker, a BMP cut short (damaged); a
// picture over kMaxImagePixels or kMaxImageSide, or whose cost is over the
// whole budget, or a preview over kPreviewMemoryBytes (tooLarge); a budget
// others held too long (busy). All but busy are decided from the header.
// Never throws.
std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target = {},
                                  QString *whyNot = nullptr, ImageRefusal *refusal = nullptr);

// The upright size of a picture from its header only (sides swapped for a
// quarter EXIF turn), or an invalid size for bytes of no accepted format or
// a picture decodeImage refuses from its header whatever the budget. Never
// throws.
QSize readImageSize(const QByteArray &bytes);

// What decodeImage would refuse `bytes` at `target` for, judged from the
// header alone: the kind and size, tooLarge also when the cost is over the
// whole budget; none when the header is fine (a decode may still find
// damage, or wait too long). For the screen that tells why a decode failed.
// Never throws.
ImageRefusal imageRefusalFromHeader(const QByteArray &bytes, ImageTarget target = {});

// The memory decodeImage reserves for `bytes` at `target`; 0 when it
// refuses them from their header. Never throws.
qint64 imageDecodeCost(const QByteArray &bytes, ImageTarget target = {});

} // namespace zuvo
