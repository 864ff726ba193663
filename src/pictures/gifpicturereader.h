#pragma once

#include "animationcanvas.h"
#include "picturereader.h"

// GIF read by giflib, its first frame only, drawn as Qt's GIF decoder drew
// it (the app showed Qt's pixels before): on the logical screen, filled
// with the background or the transparent colour where the frame does not
// cover it. open() walks the records once through giflib, counting the
// frames and the first frame's image data; read() decodes that frame's
// rows, a row at a time into the answer or the averager, so a preview never
// holds the screen.
namespace zuvo {

struct GifCanvas : AnimationCanvas {
    // The first frame (the only one decoded): the pixels its rectangle
    // holds, and the most its LZW sub-blocks can code at 2,731 pixels a byte.
    qint64 firstFramePixels = -1;
    qint64 firstFrameCodable = -1;
    // Where the first frame's image descriptor starts (after its 0x2C), the
    // transparent index its graphic control gives (-1 for none), and whether
    // it is interlaced.
    qsizetype firstFrameAt = -1;
    int transparentIndex = -1;
    bool interlaced = false;
};

// The logical screen and each image descriptor, as giflib reads them, the
// image data skipped sub-block by sub-block; no further than one frame past
// kMaxAnimationFrames. Nothing for bytes that are no GIF, or a GIF without
// a frame.
std::optional<GifCanvas> readGifCanvas(const QByteArray &bytes);

class GifPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    const QByteArray *m_bytes = nullptr;
    GifCanvas m_canvas;
};

} // namespace zuvo
