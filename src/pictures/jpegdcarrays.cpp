/*
 * Stands in for libjpeg's whole-picture coefficient arrays, keeping only each block's DC
 * coefficient plus a window of whole blocks for the rows last handed out. keepJpegDcOnly installs
 * two hooks. requestDcArray allocates a zeroed DC store in the image pool. Each accessDcArray call
 * first copies back the DC of the previous window if that window was writable, then refills the
 * window from the stored DC with every AC coefficient zeroed. The two byte counts estimate this
 * memory from the header.
 */
#include "jpegdcarrays.h"

#include <cstring>

#include <jerror.h>

namespace zuvo {

namespace {

// What libjpeg's opaque array handle points at here.
struct DcArray {
    JDIMENSION blocksPerRow;
    JDIMENSION rows;
    JCOEF *dc;          // blocksPerRow x rows
    JBLOCKARRAY window; // whole blocks of the rows last handed out
    JDIMENSION windowCapacity;
    JDIMENSION windowStart;
    JDIMENSION windowRows;
    // True when the current window was handed out writable, so its DC must be saved before the
    // window is reused.
    bool written;
};

jvirt_barray_ptr requestDcArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                JDIMENSION)
{
    // Only the image pool is served, so every allocation here goes when that pool is freed.
    if (pool != JPOOL_IMAGE)
        ERREXIT1(info, JERR_BAD_POOL_ID, pool);
    auto *array = static_cast<DcArray *>(info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(DcArray)));
    *array = {};
    array->blocksPerRow = blocksPerRow;
    array->rows = rows;
    const size_t dcBytes = size_t(blocksPerRow) * rows * sizeof(JCOEF);
    array->dc = static_cast<JCOEF *>(info->mem->alloc_large(info, JPOOL_IMAGE, dcBytes));
    std::memset(array->dc, 0, dcBytes); // libjpeg's progressive arrays start zeroed too
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

JBLOCKARRAY accessDcArray(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION startRow, JDIMENSION rows,
                          boolean writable)
{
    auto *array = reinterpret_cast<DcArray *>(handle);
    // Checked by subtraction, so a large startRow plus rows cannot wrap past the bounds test.
    if (rows == 0 || startRow > array->rows || rows > array->rows - startRow)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    const JDIMENSION width = array->blocksPerRow;
    // The DC of what libjpeg wrote last goes back; the rest of those blocks
    // is dropped.
    if (array->written) {
        for (JDIMENSION r = 0; r < array->windowRows; ++r) {
            JCOEF *dc = array->dc + size_t(array->windowStart + r) * width;
            for (JDIMENSION b = 0; b < width; ++b)
                dc[b] = array->window[r][b][0];
        }
    }
    // The window only grows; smaller requests reuse it, and a replaced window stays in the pool
    // until the image ends.
    if (rows > array->windowCapacity) {
        // Once: libjpeg asks for a row of MCUs at a time.
        array->window = static_cast<JBLOCKARRAY>(info->mem->alloc_small(info, JPOOL_IMAGE, rows * sizeof(JBLOCKROW)));
        for (JDIMENSION r = 0; r < rows; ++r)
            array->window[r] =
                static_cast<JBLOCKROW>(info->mem->alloc_large(info, JPOOL_IMAGE, size_t(width) * sizeof(JBLOCK)));
        array->windowCapacity = rows;
    }
    for (JDIMENSION r = 0; r < rows; ++r) {
        JBLOCKROW row = array->window[r];
        // Zeroing means any AC values libjpeg wrote earlier read back as zero; only the DC
        // survives.
        std::memset(row, 0, size_t(width) * sizeof(JBLOCK));
        const JCOEF *dc = array->dc + size_t(startRow + r) * width;
        for (JDIMENSION b = 0; b < width; ++b)
            row[b][0] = dc[b];
    }
    array->windowStart = startRow;
    array->windowRows = rows;
    array->written = writable;
    return array->window;
}

} // namespace

void keepJpegDcOnly(jpeg_decompress_struct &info)
{
    info.mem->request_virt_barray = requestDcArray;
    info.mem->access_virt_barray = accessDcArray;
}

qint64 jpegDcWholeBytes(const jpeg_decompress_struct &info)
{
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        // Rounded to whole MCUs as libjpeg pads: 11 blocks at a sampling of 2 count as 12.
        bytes += roundedUpToMultiple(component.width_in_blocks, component.h_samp_factor)
                 * roundedUpToMultiple(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JCOEF));
    }
    return bytes;
}

qint64 jpegDcArrayBytes(const jpeg_decompress_struct &info)
{
    qint64 window = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        // One row of MCUs: v_samp_factor rows of whole 128-byte blocks across the padded width.
        window += roundedUpToMultiple(component.width_in_blocks, component.h_samp_factor) * component.v_samp_factor
                  * qint64(sizeof(JBLOCK));
    }
    return jpegDcWholeBytes(info) + window;
}

} // namespace zuvo
