#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The app's one gate for pictures. Every decode of a
// picture file in the app goes through here: the format is read from the
// bytes (the accepted formats only, whatever the file's name), that
// format's reader states from the header, through the decoder's own
// library, the memory the decode will hold before a pixel is allocated, and
// it is reserved from the process's ImageMemoryBudget until the returned
// picture's pixels are freed. No QML; any thread.
namespace zuvo {

// The outer bound: pictures larger than this are refused from their header
// whatever the budget (no phone or camera makes them).
inline constexpr qint64 kMaxImagePixels = 200'000'000;
inline constexpr int kMaxImageSide = 65535;
// Qt's own allocation limit for one decoded picture where the budget is
// smaller (Qt's default). Set by useImageAllocationLimit.
inline constexpr int kQtDefaultAllocationLimitMb = 128;
// What a preview may hold at the picture's full size while it is decoded
// (decoded whole where its decoder cannot read at the shown size, a lossless
// WebP's packed pixels, a progressive JPEG's coefficients: 139 MB for a 24 MP
// photo at 4:4:4) is a quarter of the budget, never less than the first
// bound nor more than the second (a row of the converter stays near 150 MB
// however large the machine); over it, a reader's cheaper read close to the
// picture where it has one (a progressive JPEG's DC scans at a pixel a
// block, 2 bytes a block), drawn larger, else the placeholder. Where that
// cheaper read gives the preview's own size (a preview of at most an eighth
// of the picture a side) it is taken whatever the budget: the exact read
// would decode every scan for the same look.
inline constexpr qint64 kMinPreviewMemoryBytes = 96LL * 1024 * 1024;
inline constexpr qint64 kMaxPreviewMemoryBytes = 144LL * 1024 * 1024;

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
    // at the size decodes whole only within imagePreviewMemoryBytes().
    bool preview = false;
    // The page of a TIFF (its directory, from 0); 0 for other formats.
    int page = 0;

    static ImageTarget full() { return {}; }
    static ImageTarget longestSide(int side) { return {Kind::longestSide, QSize(side, side)}; }
    static ImageTarget width(int width) { return {Kind::width, QSize(width, 0)}; }
    static ImageTarget covering(QSize box) { return {Kind::covering, box}; }
    ImageTarget asPreview() const
    {
        ImageTarget preview = *this;
        preview.preview = true;
        return preview;
    }
    ImageTarget atPage(int page) const
    {
        ImageTarget at = *this;
        at.page = page;
        return at;
    }
    friend bool operator==(const ImageTarget &, const ImageTarget &) = default;
};

// The size a picture of upright size `upright` is decoded at for `target`.
// For longestSide: when the longer side L exceeds the cap M, each side s
// becomes round(M / L x s).
QSize targetSize(QSize upright, ImageTarget target);

// Sets Qt's process-wide allocation limit for one decoded picture (Qt
// counts 4 bytes a pixel) to four times the budget's capacity, at most the
// largest picture the gate lets through (763 MB), never under Qt's default,
// so a decode outside the gate is held to a real ceiling too; and silences
// libtiff's printing handlers. Every function here calls it; call it yourself only before
// reading pictures with Qt directly (tests, benchmarks).
void useImageAllocationLimit();

// What a preview may hold at the picture's full size: a quarter of the
// budget, within kMinPreviewMemoryBytes and kMaxPreviewMemoryBytes.
qint64 imagePreviewMemoryBytes();

// Decodes the first frame (the target's page of a TIFF) of a JPEG, PNG, GIF,
// BMP, WebP or TIFF found by its content, by that format's one reader
// (picturereader.h), at the size the decoder paints it (a GIF's logical
// screen, an animated WebP's canvas): turned upright by its EXIF orientation
// (the EXIF block of a JPEG, PNG or WebP; a TIFF's own orientation tag) and,
// for a target other than full, read at targetSize (libjpeg scales by its
// DCT while it decodes, libpng and giflib hand over a row at a time (an
// interlaced PNG is held decoded while its passes come), libtiff reads a
// row, a strip or a row of tiles at a time, each averaged as it comes (a
// JPEG TIFF's strips and tiles scaled by libjpeg's DCT, strips a row at a
// time),
// libwebp scales a still WebP as it decodes (a lossless one holds its
// palette-packed pixels meanwhile); BMP is box-averaged from its decoded
// form without widening it to 32 bits first). The answer is Format_ARGB32_Premultiplied, 8 bits a channel, and
// carries no text (PNG chunks, comments): saving it never leaks a file's
// metadata.
//
// Before anything is allocated the cost is known, as the decoder's own
// library states it: the reader's plan (the decoder's output, its own
// buffers, every copy held at once) and the turn. It is reserved from
// ImageMemoryBudget::process(), waiting for others while it does not fit
// (never on the interface thread), and given back when the returned
// picture's pixels (and all its copies that share them) are freed. libwebp
// is held to its plan by an allocation limit; a JPEG's scans are held to
// kMaxJpegPasses passes over its blocks while it decodes.
//
// Answers nothing, a reason in `whyNot` (for logs) and its kind in
// `refusal` (for the screen), one kind a reason on every path: bytes of no
// accepted format, a 12-bit JPEG, a TIFF layout libtiff does not read
// (notAPicture); a header that gives no size, a GIF's first frame whose data
// cannot code its rectangle, a Huffman JPEG whose bytes from its first scan
// on hold under a bit a block of it, a PNG chunk past the end or a critical
// chunk not matching its CRC or no IEND, a JPEG cut short (not one only
// lacking its end marker) or over kMaxJpegPasses, a JPEG TIFF whose strips
// or tiles would take libjpeg over kMaxJpegSetUpPasses times the work of its
// blocks (judged from its tags), a BMP cut short, a WebP
// whose code asks for more than its size needs, a page past the last
// (damaged); a picture over kMaxImagePixels or kMaxImageSide, or whose cost is over the whole budget,
// or a preview over imagePreviewMemoryBytes() by its reader's every read
// (tooLarge, with its size); an
// animation of more than kMaxAnimationFrames frames, a WebP whose chunks
// libwebp would index in more than kMaxWebpIndexBytes (tooLarge); a
// budget others held too long, or a wait for it that nobody wants any more
// (the job's stop, jobstop.h) (busy). Never throws.
//
// `exif`, where given, gets the EXIF block the reader kept from the header
// (exifblock.h), so a caller that carries it reads the file once.
std::optional<QImage> decodeImage(const QByteArray &bytes, ImageTarget target = {},
                                  QString *whyNot = nullptr, ImageRefusal *refusal = nullptr,
                                  QByteArray *exif = nullptr);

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

// What a decode of `bytes` at `target` comes to, from one read of the
// header: the refusal imageRefusalFromHeader gives, the upright size it
// answers, the memory it reserves (0 when refused for other than its
// cost) and whether its header states transparency (an alpha channel, a
// transparent colour: the answer may then have pixels that are not opaque;
// without it never). For work that weighs a decode with what it holds after
// it. Never throws.
struct ImageDecodeWeight {
    ImageRefusal refusal;
    QSize size;
    qint64 cost = 0;
    bool alpha = false;
};
ImageDecodeWeight weighImageDecode(const QByteArray &bytes, ImageTarget target = {});

// The pages decodeImage can read of `bytes` (ImageTarget::atPage): a TIFF's
// directories (at most kMaxTiffPages), 1 for a picture of another format, 0
// for bytes that are no accepted picture or whose first page's header is
// refused. Never throws.
int imagePageCount(const QByteArray &bytes);

} // namespace zuvo
