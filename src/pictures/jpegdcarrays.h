#pragma once

#include <QtGlobal>

#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

// libjpeg keeps a file of several scans as every block's 64 coefficients
// (128 bytes a block) whatever size it outputs. A preview drawn at 1/8,
// where each block's one pixel is its DC coefficient, needs none of the
// rest: these arrays stand in for libjpeg's through its memory manager's
// public virtual-array hooks, keeping 2 bytes a block and handing libjpeg
// whole blocks only for the rows it is working on. What a scan writes past
// the DC is dropped when libjpeg moves on, so only the DC scans may be
// relied on (an AC refinement scan read meanwhile decodes against zeros;
// it cannot touch the DC).
namespace zuvo {

// After jpeg_create_decompress, before jpeg_start_decompress: every
// whole-picture coefficient array libjpeg asks for from then on keeps the
// DC only, in libjpeg's image pool (gone with jpeg_abort or destroy).
void keepJpegDcOnly(jpeg_decompress_struct &info);

// What those arrays hold for `info` (its header read): the DC of every
// block, and whole blocks for the row of MCUs libjpeg reads or outputs.
qint64 jpegDcArrayBytes(const jpeg_decompress_struct &info);
// Of those, what covers the whole picture (the DC alone).
qint64 jpegDcWholeBytes(const jpeg_decompress_struct &info);

// `value` rounded up to a whole number of `to`: a component's blocks as
// libjpeg allocates them, whole MCUs.
inline qint64 roundedUpToMultiple(qint64 value, qint64 to) { return (value + to - 1) / to * to; }

} // namespace zuvo
