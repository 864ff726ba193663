#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include <functional>

// Pictures that cost a decoder far more memory than their files, each made
// by code at the size that once cost a gigabyte; every accepted format at its
// best density at 14142 x 14142 (200 MP) and at 5000 x 5000, which a 128 MB
// budget lets through if counted right; legal large pictures that must
// keep opening; and formats the app does not read, named as pictures it
// does. Shared by the memory-budget test, the hostile-pictures bench and the
// fuzzing seeds.
namespace fixtures {

enum class PictureKind {
    forged,    // a header stating more than its data holds
    oneColour, // an honest picture of one colour, coded as tightly as its format allows
    legal,     // a real picture of a size people make
    foreign,   // a format the app does not read, under an accepted name
};

struct PictureCase {
    const char *name;   // also the file's name, before its extension
    const char *format; // "JPEG", "PNG", "GIF", "BMP", "WebP", "TIFF", or what it really is
    PictureKind kind;
    const char *why;    // what the bytes make a decoder do
    std::function<QByteArray()> make;
    bool slowToMake = false; // seconds to make: the bench only

    // The name a user would pick it under: a foreign one is named .png.
    QString fileName() const;
};

QList<PictureCase> pictureCases();

// A progressive JPEG of `size`, luma sampled 4 x 4, whose only scan codes
// the DC of one chroma component at a bit a block (1/16 of luma's blocks).
QByteArray jpegChromaFirstScan(QSize size);
// A grey progressive JPEG of `size` (a multiple of 128 a side) whose DC
// scan is followed by `scans` AC scans of a few bytes each (end-of-band
// runs over every block): each scan a pass over the whole picture. As
// refinement scans (a bit more of each coefficient) the decoder also looks
// at every coefficient of every block, each scan.
QByteArray jpegManyScans(QSize size, int scans, bool refinement = false);
// A grey progressive JPEG of `size` coded by libjpeg (DC, AC to its
// next-to-last bit, then its last bit) whose refinement scan is repeated
// until the file holds `scans` scans: each a few bytes and a pass over
// every coefficient of every block.
QByteArray jpegRefinementScans(QSize size, int scans);
// A PNG of `size` (8-bit RGB, zero rows) with an ancillary chunk of `type`
// holding `dataBytes` bytes after its header: "eXIf" (a TIFF header, then
// zeros) or "sPLT" (a suggested palette of 8-bit entries).
QByteArray pngWithLargeChunk(QSize size, const char *type, qint64 dataBytes);
// TIFF pages whose cost only libtiff's own reading gives: 16-bit RGB whose
// BitsPerSample and SamplesPerPixel are stated again after (1 bit, one
// sample); 16-bit RGB whose BitsPerSample is typed BYTE; 8-bit RGB in
// separate planes, each one strip; a progressive JPEG (YCbCr, 4:2:0) as
// its one strip. Every pixel white or near it, deflated where coded.
QByteArray tiffTagsStatedTwice(QSize size);
QByteArray tiffBitsPerSampleAsBytes(QSize size);
QByteArray tiffPlanesInOneStripEach(QSize size);
QByteArray tiffProgressiveJpegStrip(QSize size);
// A YCbCr (4:2:0) TIFF page of `size` whose strips of `piece`'s height, or
// tiles of `piece`, all point at one JPEG of the piece's size coded by
// libjpeg in `scans` scans (1: baseline): a few hundred KB at most.
QByteArray tiffJpegSharedPieces(QSize size, QSize piece, bool tiled, int scans);
// An XBM of `size` with one byte of data (74 bytes for 14142 x 14142).
QByteArray xbmClaiming(QSize size);
// An ICO holding a PNG of `size` whose text chunk states `textBytes` bytes
// and ends at once.
QByteArray icoWithPngText(QSize size, quint32 textBytes);

} // namespace fixtures
