#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

struct jpeg_compress_struct;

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

struct GifFrame {
    QRect rect;
    qint64 codedPixels = -1; // as gifPicture's
    qsizetype dataBytes = 0; // at least this many bytes of image data, zeros after the end code
};
QByteArray gifPicture(QSize screen, const QList<GifFrame> &frames);
// `data` as GIF sub-blocks of up to 255 bytes, then the empty block.
QByteArray gifSubBlocks(const QByteArray &data);
// A GIF of one colour at LZW's best density: runs that grow a pixel a
// code until the table is full, then 4,091 pixels a 12-bit code (76 KB for
// 14142 x 14142).
QByteArray gifOneColour(QSize size);
// A real animation by giflib: `frames` full frames of moving colour bands,
// their rows in the four interlace passes where `interlaced`.
QByteArray gifAnimation(QSize size, int frames, bool interlaced = false);

// An animated WebP on `canvas` with one frame (at 0, 0) per simple WebP.
QByteArray animatedWebp(QSize canvas, const QList<QByteArray> &stills);
// The simple (VP8/VP8L) WebP `still` of `size` in the extended format, with
// `chunks` empty chunks of a kind no reader knows before its image: each is
// an entry of libwebp's index of the file.
QByteArray webpWithChunks(const QByteArray &still, QSize size, qint64 chunks);
// A lossless WebP of one colour whose every prefix code holds one symbol:
// no pixel costs a bit, any size is a few dozen bytes.
QByteArray webpLosslessOneColour(QSize size, QRgb colour);
// A lossless WebP of `size` (black) whose entropy image gives every block of
// 2^`prefixBits` pixels a side its own group of prefix codes (at most
// 65,536 groups), each group five codes of one symbol: libwebp builds lookup
// tables for every group before the first pixel.
QByteArray webpLosslessPrefixGroups(QSize size, int prefixBits);

// The raw bytes of row `y` of a picture (a PNG's without its filter byte).
using RowMaker = std::function<QByteArray(int y)>;

// `width` pixels of `channels` bytes that look like a photo to a coder:
// broad gradients and a grain.
QByteArray photoRow(int y, int width, int channels);
// An RGB JPEG of photoRow rows by libjpeg, Huffman or arithmetic coded,
// chroma at 4:2:0 or in full (4:4:4), baseline or progressive (libjpeg's own
// scan script); made row by row, however large.
struct PhotoJpegCoding {
    bool arithmetic = false;
    int quality = 85;
    bool progressive = false;
    bool fullChroma = false;
    QSize lumaSampling; // luma's sampling factors over chroma's instead (4 x 1 is 4:1:1, 2 x 1 is 4:2:2)
    bool noise = false;     // every pixel random: what a coder codes at its worst
    int restartInterval = 0; // a restart marker after every so many MCUs
};
QByteArray photoJpeg(QSize size, const PhotoJpegCoding &coding);
QByteArray photoJpeg(QSize size, bool arithmetic = false, int quality = 85);
// A JPEG of `components` (1 grey, 3 RGB) coded by libjpeg from `row`, once
// `configure` has set what differs from libjpeg's defaults.
QByteArray libjpegCoded(QSize size, int components, const std::function<void(jpeg_compress_struct &)> &configure,
                        const RowMaker &row);
// A JPEG of photoRow rows (`components` 1 grey, 3 colour at 4:2:0) coded by
// libjpeg in `scans` scans: the DC of every component together, then an AC
// coefficient a scan, luma's first, each component's last scan taking the
// coefficients left (grey 2 to 64 scans, colour 4 to 190).
QByteArray progressiveJpeg(QSize size, int components, int scans);

struct PngFormat {
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    QByteArray palette; // RGB triples, for colour type 3
    QByteArray text;    // a tEXt chunk's keyword, NUL and text, after the header
};
// A PNG of `size` deflated row by row as `row` makes them (all zero bytes
// without a maker, and always when interlaced): any size costs no image in
// memory.
QByteArray pngPicture(QSize size, const PngFormat &format, const RowMaker &row = {});

// A zlib stream of `raw`.
QByteArray deflated(const QByteArray &raw);
// Apple's PackBits, runs of up to 128 bytes.
QByteArray packBits(const QByteArray &raw);
// CCITT Group 4 data of a white bilevel picture: one bit a row.
QByteArray faxGroup4White(QSize size);

enum class TiffCompression : quint16 { none = 1, group4 = 4, lzw = 5, jpeg = 7, deflate = 8, packBits = 32773 };
// A directory entry as written: `value` holds the value itself when it fits
// in four bytes (a SHORT's or BYTE's in its first bytes), else its offset.
struct TiffEntry {
    quint16 tag = 0;
    quint16 type = 3; // 1 BYTE, 3 SHORT, 4 LONG
    quint32 count = 1;
    quint32 value = 0;
};
// One page (directory) of a TIFF: grey or bilevel pixels are white at zero,
// three samples are RGB.
struct TiffPage {
    QSize size;
    int samples = 1;
    int bitsPerSample = 1;
    TiffCompression compression = TiffCompression::none;
    int rowsPerStrip = 0; // 0: one strip
    QSize tile;           // tiles of this size instead of strips
    QList<QByteArray> blocks; // the coded strips or tiles
    QList<int> blockOf;       // the block of strip (tile) i is blockOf[i % size]; empty: block i
    bool planarSeparate = false; // each sample in strips (tiles) of its own, plane after plane
    int photometric = -1;        // -1: RGB for three samples, else white is zero
    bool bitsPerSampleAsBytes = false; // BitsPerSample typed BYTE, not SHORT
    QList<TiffEntry> replaced;   // written instead of the page's own entry of the same tag
    QList<TiffEntry> duplicated; // written after the page's own entry of the same tag, if any
};
// The page in strips of `rowsPerStrip` rows made by `row` (zero bytes
// without a maker), coded by `compression` (not Group 4).
TiffPage tiffStrips(QSize size, int samples, int bitsPerSample, TiffCompression compression, int rowsPerStrip,
                    const RowMaker &row = {});
// A little-endian TIFF of these pages in order.
QByteArray tiffFile(const QList<TiffPage> &pages);

// A grey JPEG of `size` pixels, one component, coded as tightly as the format
// allows: each block's codes are one bit long. Baseline: one scan of two bits
// a block (DC, end of block); progressive: a DC scan and an AC scan of one
// bit a block each. With `scanBytes` >= 0 each scan holds that many bytes
// instead (a scan that stops short; libjpeg fills the rest grey).
QByteArray greyJpeg(QSize size, bool progressive = false, qint64 scanBytes = -1);
// The same coding with `components` flat components (1 grey, 3 YCbCr at
// 4:4:4; a progressive DC scan codes them together, then each has its AC
// scan). With `acScans` > 0 a progressive file has that many AC scans after
// its DC scan instead, the components in turn, each coded by end-of-band
// runs of 27,306 blocks (a few bytes a scan, however many blocks):
// every scan costs a decoder a pass over its blocks.
QByteArray tightJpeg(QSize size, int components, bool progressive, int acScans = 0);

// A run-length BMP (RLE8 for `bitsPerPixel` 8, RLE4 for 4) of `size` with a
// palette of black and white, every row coded by runs of white up to its end
// of line, then the end of bitmap; or, when `coded` is false, a stream that
// ends its bitmap at once (a blank picture in two bytes).
QByteArray runLengthBmp(QSize size, int bitsPerPixel, bool coded = true);

// A PNG of `size` pixels of one opaque colour, its rows deflated as they are
// made: a 60-megapixel picture costs a few hundred KB and no image in memory.
QByteArray flatPng(QSize size, QColor colour);

// The first bytes of a PNG whose header claims `width` x `height` RGBA pixels
// (valid chunks, but an image data stream with no rows in it), in seven
// passes where `interlaced`.
QByteArray pngHeaderClaiming(quint32 width, quint32 height, bool interlaced = false);

// How tiffPicture lays out its one page.
struct TiffLayout {
    int bitsPerSample = 8; // 1: bilevel, 0 white (as fax and scanners write it)
    int samples = 3;       // 1: grey or bilevel, 3: RGB
    int compression = 5;   // libtiff's COMPRESSION_*: 1 none, 4 Group 4, 5 LZW, 8 Deflate, 32773 PackBits
    int rowsPerStrip = 0;  // 0: libtiff's choice (strips of about 8 KB); the height for one strip
    QSize tile;            // tiles of this size instead of strips
    int orientation = 1;   // the orientation tag, 1..8
    bool ycbcr = false;    // with JPEG (7): RGB given, stored as YCbCr at 4:2:0 with shared tables
};

// A TIFF written by libtiff: `picture` stretched (nearest pixel) to `size`,
// row by row, so a page of 200 MP costs its compressed bytes and a band.
QByteArray tiffPicture(const QImage &picture, QSize size, const TiffLayout &layout);

// A TIFF written by libtiff of 32-bit (or `bits` 64) float samples (1 grey,
// 4 RGBA with unassociated alpha), rows of gradients in strips of 16 rows,
// coded by `compression` (libtiff's COMPRESSION_*).
QByteArray floatTiff(QSize size, int samples, int compression, int bits = 32);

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
