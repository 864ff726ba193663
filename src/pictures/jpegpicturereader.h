#pragma once

#include "picturereader.h"

#include <QByteArrayView>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

// JPEG read by libjpeg itself, and only by it: its header states the size,
// the EXIF block and what the decode holds (a file of several scans keeps
// every block's coefficients whatever the output size), it scales by its DCT
// while it decodes, and it reads the scans and the end as it finds them.
// The watch here stops a file whose scans would take far more work than any
// encoder's, and tells a file cut short from one that only lacks its end
// marker. The cost model and the watch also serve the JPEG transcoder and
// JPEG data inside TIFF pages.
namespace zuvo {

// The block-work a file's scans may take, in passes over all its blocks:
// each scan costs a pass over the blocks of its components whatever its
// bytes, so a few bytes a scan can keep a decoder busy for minutes.
// libjpeg's default progression (cjpeg -progressive, Qt's and
// ImageMagick's) takes at most 6 passes (grey, CMYK; 5.33 at 4:2:0, 4.67 at
// 4:4:4), mozjpeg's searched progressions about as many, a baseline file 1.
// 16 passes of the costliest scans take about two thirds of an honest
// decode of a photo of the same size.
inline constexpr int kMaxJpegPasses = 16;
// The message codes a decode stopped by the watch ends with.
inline constexpr int kJpegTooMuchWork = 0x7FFF;
inline constexpr int kJpegEndsEarly = 0x7FFE;

// The bytes libjpeg holds to decode `info` (its header read) to an output
// `outputWidth` pixels wide: the whole picture's coefficients for a file of
// several scans, its row buffers.
qint64 libjpegDecodeBytes(const jpeg_decompress_struct &info, qint64 outputWidth);
// The same once jpeg_calc_output_dimensions has set the output size.
qint64 libjpegDecodeBytes(const jpeg_decompress_struct &info);

// libjpeg's error manager and watch for an untrusted file: an error jumps
// back to the caller's setjmp; warnings are counted, never printed; the
// first EXIF block is kept (libjpeg skips the other APP1 segments); once
// watchDecode is called, the scans' block-work is counted as each scan
// starts, and the data running out before the picture is coded whole stops
// the decode.
struct JpegErrors {
    jpeg_error_mgr base{}; // first: libjpeg hands it back as the whole
    jpeg_progress_mgr progress{};
    std::jmp_buf *jump = nullptr;
    int warnings = 0;
    // The EXIF block (from its TIFF header on) in libjpeg's image pool:
    // valid from jpeg_read_header until the decode ends or aborts.
    const JOCTET *exif = nullptr;
    unsigned exifSize = 0;
    bool ranOut = false;        // libjpeg met the end of the bytes and put an end marker there
    bool watching = false;
    qint64 blockWork = 0;       // blocks of the scans started so far
    qint64 blockWorkLimit = 0;
    int scan = 0;               // the last scan counted
    unsigned componentsScanned = 0; // a bit a component

    // Hooks `info` up (before jpeg_create_*), jumping to `jump`.
    void attach(jpeg_common_struct &info, std::jmp_buf &jump);
    // After jpeg_create_decompress: keeps the first EXIF block.
    void keepExif(jpeg_decompress_struct &info);
    // After jpeg_read_header, before jpeg_start_decompress.
    void watchDecode(jpeg_decompress_struct &info);
    // After the last row, before jpeg_finish_decompress: false when the
    // bytes ended before every scan was coded whole (for a file that only
    // lacks its end marker, true).
    bool codedWhole(const jpeg_decompress_struct &info) const;
    QByteArray exifBlock() const;
    QString message(const jpeg_common_struct &info) const;
};

// What the header (jpeg_read_header done) refuses, as the picture reader
// does: a size over the outer bound; a Huffman-coded first scan whose
// blocks the bytes left cannot hold (each block's codes take a bit at
// least), which a forged header claims.
bool acceptJpegHeader(const jpeg_decompress_struct &info, PictureFailure *failure);

// The EXIF block (from its TIFF header on) of a JPEG file, as libjpeg finds
// it; empty when there is none or the header does not read.
QByteArray jpegExifBlock(QByteArrayView file);

// The coefficient bytes libjpeg would hold for a JPEG stream (a TIFF
// strip's, after the tables its directory shares), 0 for a single scan;
// nothing when libjpeg refuses the header.
std::optional<qint64> jpegStreamCoefficientBytes(QByteArrayView tables, QByteArrayView stream);

class JpegPictureReader : public PictureReader {
public:
    JpegPictureReader();
    ~JpegPictureReader() override;

    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;
    // A file of several scans: its DC scans alone, drawn at 1/8 (a pixel a
    // block) and made `to`; the rest of the file is not read.
    std::optional<PicturePlan> previewPlan(QSize to) const override;
    std::optional<QImage> readPreview(QSize to, PictureFailure *failure) override;

private:
    // The eighths libjpeg scales by to give at least `to`.
    int scaleFor(QSize to) const;
    // The size libjpeg gives at 1/8.
    QSize eighthSize() const;
    bool fail(PictureFailure *failure) const;

    const QByteArray *m_bytes = nullptr;
    jpeg_decompress_struct m_info{};
    JpegErrors m_errors;
    std::jmp_buf m_jump;
    bool m_created = false;
    qint64 m_savedMarkerBytes = 0;
    JOCTET *m_icc = nullptr; // malloc'd by libjpeg; kept here for the jump's sake
};

} // namespace zuvo
