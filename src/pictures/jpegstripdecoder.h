#pragma once

#include "jpegpicturereader.h"

#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <functional>

// The JPEG streams that make one picture between them (a TIFF page's strips
// or tiles), decoded one after another by one libjpeg state over the tables
// they share, as libtiff's own codec decodes them, but under the watch the
// JPEG reader keeps: each stream may take kMaxJpegPasses passes over its
// own blocks, and all of them together as many over the picture's. libtiff's
// codec allows 100 scans a strip, so a page of a thousand strips that all
// point at one file of 99 scans would cost 99 passes. Each stream's set-up
// is bounded too (libjpeg's tables, and a whole row of MCUs however few rows
// the strip holds), so a page of tiny strips costs at most a few times what
// its area does.
namespace zuvo {

// What a strip's or tile's stream must hold, as libtiff checks it.
struct JpegStripFrame {
    int components = 1;
    QSize sampling{1, 1}; // the first component's; every other one's 1 x 1
    QSize segment;        // the strip's or tile's size: the frame at most this
    bool mayBeTaller = false; // a last strip coded at the full strip height
    bool toRgb = false;       // YCbCr converted by libjpeg, else the samples as stored
    int eighths = 8;          // the scale libjpeg decodes at, by its DCT
};

// The blocks of a frame of `segment` in `components` components sampled so.
qint64 jpegFrameBlocks(QSize segment, int components, QSize sampling);

// What libjpeg does for a stream of `frame` beyond its scans, in blocks:
// its tables and rows set up (about the work of kJpegSetUpFixedBlocks
// blocks), then every row of MCUs the frame's rows touch decoded whole
// (a stream of one row decodes a row of MCUs 8 or 16 rows high).
qint64 jpegSetUpBlocks(const JpegStripFrame &frame);
inline constexpr qint64 kJpegSetUpFixedBlocks = 32;
// The most that work may come to over a picture's streams together, in
// passes over their area, beside what any picture of kPixelsAlwaysAllowed
// may take: the strips and tiles encoders cut take one pass and a little.
inline constexpr int kMaxJpegSetUpPasses = 3;
// Whether `count` streams of `frame` stay within it; judged from the
// picture's layout before any stream is decoded.
bool jpegSetUpWithinBound(qint64 count, const JpegStripFrame &frame);
// Why a picture past it is refused.
QString jpegSetUpOverBound();

class JpegStripDecoder {
public:
    // `tables`: the tables every stream may lean on (none: empty);
    // `pictureBlocks`: the blocks of all the streams the picture holds.
    JpegStripDecoder(QByteArrayView tables, qint64 pictureBlocks);
    ~JpegStripDecoder();
    JpegStripDecoder(const JpegStripDecoder &) = delete;
    JpegStripDecoder &operator=(const JpegStripDecoder &) = delete;

    // Decodes the first `rows` rows of `stream` at the frame's scale (the
    // rows they scale to), each into `line` (`rowBytes`: the frame's samples
    // interleaved, zeros past a narrower frame's width), then hands it to
    // `take` with its row. Nothing of the stream is held but libjpeg's own
    // rows. False with the reason, "damaged JPEG: ..." as a plain JPEG's
    // when libjpeg or the watch stops it.
    bool decode(QByteArrayView stream, const JpegStripFrame &frame, int rows, uchar *line, qsizetype rowBytes,
                const std::function<void(int, const uchar *)> &take, QString *why);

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
