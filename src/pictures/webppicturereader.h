#pragma once

#include "animationcanvas.h"
#include "picturereader.h"

#include <QByteArrayView>

#include <memory>

struct WebPDemuxer;

// WebP read by libwebp (its archive linked in, under an allocation limit of
// its own: a lossless file can name prefix-code groups by the tens of
// thousands, which only its decode finds out). Its demuxer reads the chunks
// once: the canvas, every frame's rectangle, the first frame's bitstream and
// the ICCP and EXIF chunks all come from its index. A picture whose first
// frame covers its canvas (every still one) is decoded straight to its size
// (the lossy decoder keeps a few rows of macroblocks and scales them as it
// goes; a lossless one holds its palette-packed pixels whole even then); an
// animation's smaller first frame is decoded whole and composed on its
// canvas a row at a time. Later frames are indexed, never decoded.
namespace zuvo {

class WebpPictureReader : public PictureReader {
public:
    WebpPictureReader();
    ~WebpPictureReader() override;

    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    // What libwebp may allocate to decode the first frame into `to`: its
    // own plan, a hard limit.
    qint64 libwebpLimit(QSize to) const;
    // The first frame's own size.
    QSize frameSize() const { return m_canvas.first.size(); }

    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer *)> m_demux;
    qint64 m_indexBytes = 0; // what the demuxer holds for its index
    AnimationCanvas m_canvas;
    QByteArrayView m_frame; // the first frame's chunks: its ALPH and VP8, or its VP8L
    bool m_frameComplete = false;
    bool m_hasAlpha = false;
    qint64 m_iccBytes = 0; // the ICCP chunk's payload, read when the picture is
};

// What libwebp's demuxer may hold for its index of a file's chunks (about
// 100 bytes a frame or chunk): more frames than kMaxAnimationFrames.
inline constexpr qint64 kMaxWebpIndexBytes = 16LL << 20;

// The EXIF block of a WebP (from its TIFF header on), by libwebp's
// demuxer; empty when there is none.
QByteArray webpExifBlock(const QByteArray &bytes);

// While one lives, libwebp's allocations on this thread (its archive is
// linked with its allocator renamed) fail once they would hold more than
// `bytes` at once, as out of memory. Each block is counted with what the
// heap keeps beside it. For the reader, and for measuring.
class WebpAllocationLimit {
public:
    explicit WebpAllocationLimit(qint64 bytes);
    ~WebpAllocationLimit();
    WebpAllocationLimit(const WebpAllocationLimit &) = delete;
    WebpAllocationLimit &operator=(const WebpAllocationLimit &) = delete;

    qint64 held() const;   // what libwebp holds now, of what it took under this limit
    qint64 peak() const;   // the most libwebp held at once
    bool refused() const;  // an allocation failed at the limit
};

} // namespace zuvo
