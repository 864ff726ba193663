#pragma once

#include "picturereader.h"

// PNG read by Qt's reader over libpng. Its chunks are walked (never searched
// as text) before libpng sees them: each must lie inside the file, critical
// ones match their CRC, the file reaches IEND, and text chunks are dropped.
// IHDR and a tRNS chunk give what Qt's decoder answers.
namespace zuvo {

class PngPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    // Bits a pixel of what Qt's decoder answers.
    int decodedBits() const;
    // Qt reads an 8-bit colour PNG without alpha or a transparent colour,
    // not interlaced, row by row into a smaller size.
    bool scalesWhileReading() const;

    QByteArray m_kept; // the file without its text chunks
    QtPictureDecoder m_decoder;
    int m_depth = 0;
    int m_colourType = 0;
    int m_interlace = 0;
    bool m_transparentColour = false; // a tRNS chunk
};

} // namespace zuvo
