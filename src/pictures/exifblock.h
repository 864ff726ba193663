#pragma once

#include <QByteArray>

// The EXIF block of a picture file: its orientation turns the decoded
// picture (imagecodec), and the converter carries it to a converted file.
// The bytes are untrusted: every read is bounds-checked, and a block that
// does not parse is dropped rather than carried.
namespace zuvo {

// EXIF's own bound: what one JPEG APP1 segment holds after its prefix. A
// larger block is no camera's, and is not read (nor carried).
inline constexpr qsizetype kMaxExifBytes = 0xFFFF - 2 - 6;

// The EXIF data (from its TIFF header on) of a JPEG (APP1 "Exif"), PNG
// (eXIf) or WebP (EXIF chunk) file; empty when there is none.
QByteArray readExifBlock(const QByteArray &file);

// A copy of the block with its IFD0 orientation (tag 0x0112) set to 1;
// empty when the block's header or IFD0 does not parse.
QByteArray withUprightOrientation(const QByteArray &exif);

// The IFD0 orientation of the block, 0 when it has none or does not parse.
int exifOrientation(const QByteArray &exif);

// The file with the block added as APP1 (after a JFIF APP0) or as an eXIf
// chunk after IHDR; unchanged when the block does not fit a JPEG segment or
// the file is neither.
QByteArray insertExifIntoJpeg(const QByteArray &jpeg, const QByteArray &exif);
QByteArray insertExifIntoPng(const QByteArray &png, const QByteArray &exif);

} // namespace zuvo
