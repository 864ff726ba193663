#pragma once

#include "picturereader.h"

#include <QByteArrayView>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

// JPEG read by libjpeg itself: its header states the size and what the
// decode holds (a file of several scans keeps every block's coefficients
// whatever the output size), it scales by its DCT while it decodes, and its
// progress monitor stops a file of more scans than any encoder writes. The
// marker walk, the cost model and the scan limit here also serve the JPEG
// transcoder and JPEG data inside TIFF pages.
namespace zuvo {

// More scans than this are refused as damaged while they are read (as
// djpeg's -maxscans and TurboJPEG's scan limit do): each scan goes over the
// whole picture, so their count bounds the time a file takes.
inline constexpr int kMaxJpegScans = 500;
// The message code a decode stopped by the scan limit ends with.
inline constexpr int kJpegTooManyScans = 0x7FFF;

// What the markers before the first scan say, from one walk over them.
struct JpegMarkers {
    bool endsItsImage = false;  // an end-of-image marker follows the first scan
    qint64 firstScanBlocks = 0; // 8 x 8 blocks the first scan codes
    qint64 firstScanBytes = 0;  // its entropy-coded data, up to the next marker
    bool arithmetic = false;    // coded by the arithmetic coder, not Huffman's
    bool scanFound = false;     // a frame header and a scan follow each other
};
JpegMarkers walkJpegMarkers(QByteArrayView bytes);

// The bytes libjpeg holds to decode `info` once its header is read and its
// output size is set (jpeg_calc_output_dimensions): the whole picture's
// coefficients for a file of several scans, its row buffers.
qint64 libjpegDecodeBytes(const jpeg_decompress_struct &info);

// libjpeg's error manager for an untrusted file: an error jumps back to the
// caller's setjmp; warnings are counted, never printed.
struct JpegErrors {
    jpeg_error_mgr base{};
    std::jmp_buf *jump = nullptr;
    int warnings = 0;
    // Hooks `info` up (before jpeg_create_*), jumping to `jump`.
    void attach(jpeg_common_struct &info, std::jmp_buf &jump);
    QString message(const jpeg_common_struct &info) const;
    bool tooManyScans() const { return base.msg_code == kJpegTooManyScans; }
};

// Stops `info`'s decode through its error manager once its input passes
// kMaxJpegScans scans; `progress` must live as long as the decode.
void limitJpegScans(jpeg_decompress_struct &info, jpeg_progress_mgr &progress);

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

private:
    // The eighths libjpeg scales by to give at least `to`.
    int scaleFor(QSize to) const;

    const QByteArray *m_bytes = nullptr;
    jpeg_decompress_struct m_info{};
    JpegErrors m_errors;
    jpeg_progress_mgr m_progress{};
    std::jmp_buf m_jump;
    bool m_created = false;
    qint64 m_savedMarkerBytes = 0;
    bool m_endsItsImage = false;
};

} // namespace zuvo
