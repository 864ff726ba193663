#pragma once

#include "picturereader.h"

#include <QColorSpace>

#include <png.h>

// PNG read by libpng, once: libpng walks the chunks, checks their CRCs and
// bounds each one it keeps; the ancillary chunks the answer is not made
// from (text, sPLT, private ones ...) are skipped unread. The rows are
// decoded as Qt's PNG reader laid them out (the app showed Qt's pixels
// before), a row at a time into the answer or the averager; an interlaced
// picture is held whole while its seven passes come. The EXIF block is
// libpng's eXIf, the colour space Qt's reading of iCCP, sRGB, gAMA and cHRM.
namespace zuvo {

class PngPictureReader : public PictureReader {
public:
    PngPictureReader() = default;
    ~PngPictureReader() override;
    PngPictureReader(const PngPictureReader &) = delete;
    PngPictureReader &operator=(const PngPictureReader &) = delete;

    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

private:
    static void readBytes(png_structp png, png_bytep to, size_t length);
    // Per chunk, as libpng reads its header: how far libpng may allocate
    // for it, or that it is skipped.
    void chooseChunkHandling(const uchar *header);
    bool fail(PictureFailure *failure, const char *what) const;

    // The format Qt's reader gave the picture in, and its bits a pixel.
    QImage::Format decodedFormat() const;
    int decodedBits() const;
    // Sets libpng's transforms to give rows of decodedFormat().
    void setTransforms();
    QList<QRgb> colourTable() const;
    QColorSpace colourSpace() const;

    const QByteArray *m_bytes = nullptr;
    qsizetype m_pos = 0;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    QByteArray m_error; // libpng's last message

    int m_depth = 0;
    int m_colourType = 0;
    bool m_interlaced = false;
    bool m_transparentColour = false; // a tRNS chunk libpng kept
    qint64 m_iccBytes = 0;
};

} // namespace zuvo
