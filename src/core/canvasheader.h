#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

// What a GIF or WebP file says about its size, read from its blocks and
// chunks without decoding a pixel: Qt's own answer is the first frame's size,
// while its decoder paints a canvas that can be far larger (and Qt's WebP
// reader allocates that canvas before it answers at all). The bytes are
// untrusted: every read is bounds-checked, and a walk that runs out of bytes
// keeps what it read so far. No Qt decoder is involved; any thread.
namespace zuvo {

struct CanvasHeader {
    // The size the decoder paints: a GIF's logical screen (the first frame's
    // right and bottom edges where a side is 0), a WebP's VP8X canvas, else
    // its one image.
    QSize painted;
    // The largest width and height the file states anywhere: the screen or
    // canvas, every frame's rectangle with its offset, the first frame's own
    // image.
    qint64 widest = 0;
    qint64 tallest = 0;
    // A GIF's first frame (the only one decoded): the pixels its rectangle
    // holds, and the most its LZW sub-blocks can code at 2,731 pixels a
    // byte (comments and other extensions code none). -1 for a WebP, whose
    // lossless code can spend no bits on a pixel.
    qint64 firstFramePixels = -1;
    qint64 firstFrameCodable = -1;
    // A WebP with frames (the VP8X animation flag, or an ANMF chunk).
    bool animated = false;
    // A WebP whose first image is lossless (VP8L): libwebp decodes it whole
    // into pixels of its own before they are copied out.
    bool lossless = false;
};

// The header of a GIF (87a or 89a): the logical screen and each image
// descriptor, the image data skipped sub-block by sub-block. Nothing for
// bytes that are no GIF, or a GIF without a frame.
std::optional<CanvasHeader> readGifCanvas(const QByteArray &bytes);

// The header of a WebP: the VP8X canvas, each ANMF frame, and the size in
// the first VP8 or VP8L bitstream. Nothing for bytes that are no WebP, or a
// WebP with neither a canvas nor an image.
std::optional<CanvasHeader> readWebpCanvas(const QByteArray &bytes);

} // namespace zuvo
