#pragma once

#include "picturereader.h"

// WebP read by libwebp (its archive linked in, under an allocation limit of
// its own: a lossless file can name prefix-code groups by the tens of
// thousands, which only its decode finds out). A still picture is decoded straight to its size (the
// lossy decoder keeps a few rows of macroblocks and scales them as it goes;
// a lossless one holds its palette-packed pixels whole even then); an
// animation's first frame is composed on its canvas by libwebp's demuxer. The canvas and frames
// are read from the chunks before libwebp allocates anything.
namespace zuvo {

struct WebpCanvas {
    // The size the decoder paints: the VP8X canvas, else its one image.
    QSize painted;
    // The largest width and height the file states anywhere: the canvas,
    // every frame's rectangle with its offset, the first frame's own image.
    qint64 widest = 0;
    qint64 tallest = 0;
    bool animated = false; // the VP8X animation flag, or an ANMF chunk
    bool lossless = false; // the first image is VP8L
};

// Nothing for bytes that are no WebP, or a WebP with neither a canvas nor an
// image.
std::optional<WebpCanvas> readWebpCanvas(const QByteArray &bytes);

class WebpPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    // What libwebp may allocate to read into `to`: its own plan, a hard limit.
    qint64 libwebpLimit(QSize to) const;

    const QByteArray *m_bytes = nullptr;
    WebpCanvas m_canvas;
    bool m_hasAlpha = false;
};

// While one lives, libwebp's allocations on this thread (its archive is
// linked with its allocator renamed) fail once they would hold more than
// `bytes` at once, as out of memory. For the reader, and for measuring.
class WebpAllocationLimit {
public:
    explicit WebpAllocationLimit(qint64 bytes);
    ~WebpAllocationLimit();
    WebpAllocationLimit(const WebpAllocationLimit &) = delete;
    WebpAllocationLimit &operator=(const WebpAllocationLimit &) = delete;

    qint64 peak() const;   // the most libwebp held at once
    bool refused() const;  // an allocation failed at the limit
};

} // namespace zuvo
