#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

namespace zuvo::test {

// The picture encoded by Qt's writer ("png", "jpeg", "bmp", "webp", ...).
QByteArray encodedImage(const QImage &image, const char *format = "PNG", int quality = -1);

// An EXIF block (from its TIFF header on, big-endian) with one IFD0 entry:
// the orientation `orientation` (1..8).
QByteArray exifBlockWithOrientation(int orientation);

// A JPEG with an EXIF block saying `orientation` (1..8) put right after its
// start marker, as a camera writes it.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);

// A simple (VP8/VP8L) WebP made extended, as cameras and editors write it:
// a VP8X header flagging EXIF, the image, then an EXIF chunk with `exif`.
QByteArray webpWithExif(const QByteArray &webp, const QByteArray &exif);

// An animated WebP (VP8X, ANIM) on a `canvas` canvas whose one frame, at
// `offset` (even sides), is the image of the simple (VP8/VP8L) WebP `still`.
QByteArray animatedWebp(QSize canvas, const QByteArray &still, QPoint offset = {});

// A GIF89a with a two-colour table (black, white), a logical screen of
// `screen` and one frame per rectangle in `frames`. Each frame's data codes
// `codedPixels` pixels of black (all of the frame's when negative): fewer
// than the frame holds is a frame whose data stops short.
QByteArray gifPicture(QSize screen, const QList<QRect> &frames, qint64 codedPixels = -1);

// A grey JPEG of `size` pixels, one component, coded as tightly as the format
// allows: each block's codes are one bit long. Baseline: one scan of two bits
// a block (DC, end of block); progressive: a DC scan and an AC scan of one
// bit a block each. With `scanBytes` >= 0 each scan holds that many bytes
// instead (a scan that stops short; libjpeg fills the rest grey).
QByteArray greyJpeg(QSize size, bool progressive = false, qint64 scanBytes = -1);

// A run-length BMP (RLE8 for `bitsPerPixel` 8, RLE4 for 4) of `size` with a
// palette of black and white, every row coded by runs of white up to its end
// of line, then the end of bitmap; or, when `coded` is false, a stream that
// ends its bitmap at once (a blank picture in two bytes).
QByteArray runLengthBmp(QSize size, int bitsPerPixel, bool coded = true);

// A PNG of `size` pixels of one opaque colour, its rows deflated as they are
// made: a 60-megapixel picture costs a few hundred KB and no image in memory.
QByteArray flatPng(QSize size, QColor colour);

// The first bytes of a PNG whose header claims `width` x `height` RGBA pixels
// (valid chunks, but an image data stream with no rows in it).
QByteArray pngHeaderClaiming(quint32 width, quint32 height);

// How tiffPicture lays out its one page.
struct TiffLayout {
    int bitsPerSample = 8; // 1: bilevel, 0 white (as fax and scanners write it)
    int samples = 3;       // 1: grey or bilevel, 3: RGB
    int compression = 5;   // libtiff's COMPRESSION_*: 1 none, 4 Group 4, 5 LZW, 8 Deflate, 32773 PackBits
    int rowsPerStrip = 0;  // 0: libtiff's choice (strips of about 8 KB); the height for one strip
    QSize tile;            // tiles of this size instead of strips
    int orientation = 1;   // the orientation tag, 1..8
};

// A TIFF written by libtiff: `picture` stretched (nearest pixel) to `size`,
// row by row, so a page of 200 MP costs its compressed bytes and a band.
QByteArray tiffPicture(const QImage &picture, QSize size, const TiffLayout &layout);

// A still WebP encoded by libwebp: `picture` stretched (nearest pixel) to
// `size`. Lossy at quality 50 (from YUV: 1.5 bytes a pixel while encoding),
// or lossless (4 bytes a pixel while encoding).
QByteArray webpPicture(const QImage &picture, QSize size, bool lossless);

// An opaque picture, its left half `left` and its right half `right`.
QImage halvesImage(QSize size, QColor left, QColor right);

// Channels within `tolerance` of `colour`; `pixel` as QImage::pixel gives it for a
// premultiplied or an opaque image.
bool nearColour(QRgb pixel, QColor colour, int tolerance = 12);

} // namespace zuvo::test
