#pragma once

#include "picturereader.h"

// GIF read by Qt's own decoder. Qt answers the first frame's size but paints
// the logical screen (and keeps a copy of it for the next frame), so the
// size is read here from the blocks, before Qt reads on. The bytes are
// untrusted: every read is bounds-checked.
namespace zuvo {

struct GifCanvas {
    // The size Qt's decoder paints: the logical screen (the first frame's
    // right and bottom edges where a side is 0).
    QSize painted;
    // The largest width and height the file states anywhere: the screen,
    // every frame's rectangle with its offset.
    qint64 widest = 0;
    qint64 tallest = 0;
    // The first frame (the only one decoded): the pixels its rectangle
    // holds, and the most its LZW sub-blocks can code at 2,731 pixels a byte.
    qint64 firstFramePixels = -1;
    qint64 firstFrameCodable = -1;
};

// The logical screen and each image descriptor, the image data skipped
// sub-block by sub-block. Nothing for bytes that are no GIF, or a GIF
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
