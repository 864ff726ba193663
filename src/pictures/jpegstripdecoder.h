#pragma once

#include "jpegpicturereader.h"

#include <QByteArrayView>
#include <QSize>
#include <QString>

// The JPEG streams that make one picture between them (a TIFF page's strips
// or tiles), decoded one after another by one libjpeg state over the tables
// they share, as libtiff's own codec decodes them, but under the watch the
// JPEG reader keeps: each stream may take kMaxJpegPasses passes over its
// own blocks, and all of them together as many over the picture's. libtiff's
// codec allows 100 scans a strip, so a page of a thousand strips that all
// point at one file of 99 scans would cost 99 passes.
namespace zuvo {

// What a strip's or tile's stream must hold, as libtiff checks it.
struct JpegStripFrame {
    int components = 1;
    QSize sampling{1, 1}; // the first component's; every other one's 1 x 1
    QSize segment;        // the strip's or tile's size: the frame at most this
    bool mayBeTaller = false; // a last strip coded at the full strip height
    bool toRgb = false;       // YCbCr converted by libjpeg, else the samples as stored
};

// The blocks of a frame of `segment` in `components` components sampled so.
qint64 jpegFrameBlocks(QSize segment, int components, QSize sampling);

class JpegStripDecoder {
public:
    // `tables`: the tables every stream may lean on (none: empty);
    // `pictureBlocks`: the blocks of all the streams the picture holds.
    JpegStripDecoder(QByteArrayView tables, qint64 pictureBlocks);
    ~JpegStripDecoder();
    JpegStripDecoder(const JpegStripDecoder &) = delete;
    JpegStripDecoder &operator=(const JpegStripDecoder &) = delete;

    // Decodes the first `rows` rows of `stream` into `out`, `rowBytes`
    // apart, each the frame's samples interleaved (zeros past a narrower
    // frame's width). False with the reason, "damaged JPEG: ..." as a
    // plain JPEG's when libjpeg or the watch stops it.
    bool decode(QByteArrayView stream, const JpegStripFrame &frame, int rows, uchar *out, qsizetype rowBytes,
                QString *why);

    // The block-work of the scans decoded so far.
    qint64 blockWork() const { return m_done; }

private:
    jpeg_decompress_struct m_info{};
    JpegErrors m_errors;
    std::jmp_buf m_jump;
    bool m_created = false;
    QString m_tablesError;
    qint64 m_done = 0;
    qint64 m_limit = 0;
};

} // namespace zuvo
