#pragma once

#include "animationcanvas.h"
#include "picturereader.h"

// GIF read by Qt's own decoder, its first frame only. Qt answers the first
// frame's size but paints the logical screen (and keeps a copy of it for the
// next frame), so the size is read here from the blocks, before Qt reads on,
// and the frames after it are counted. The bytes are
// untrusted: every read is bounds-checked.
namespace zuvo {

struct GifCanvas : AnimationCanvas {
    // The first frame (the only one decoded): the pixels its rectangle
    // holds, and the most its LZW sub-blocks can code at 2,731 pixels a byte.
    qint64 firstFramePixels = -1;
    qint64 firstFrameCodable = -1;
};

// The logical screen and each image descriptor, the image data skipped
// sub-block by sub-block; no further than one frame past
// kMaxAnimationFrames. Nothing for bytes that are no GIF, or a GIF
// without a frame.
std::optional<GifCanvas> readGifCanvas(const QByteArray &bytes);

class GifPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    QtPictureDecoder m_decoder;
};

} // namespace zuvo
