#pragma once

#include "picturereader.h"

// BMP read by Qt's own decoder, sized from our reading of its header: Qt
// reports a top-down picture (negative height) as an invalid size, so its
// own answer would skip the size check.
namespace zuvo {

class BmpPictureReader : public PictureReader {
public:
    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    QtPictureDecoder m_decoder;
    qint64 m_fileSize = 0;
    int m_decodedBits = 32;
    bool m_holdsItsRows = false; // Qt decodes a BMP cut short as a success
};

} // namespace zuvo
