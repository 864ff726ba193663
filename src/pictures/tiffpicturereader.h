#pragma once

#include "picturereader.h"

#include <memory>

// TIFF read by libtiff from memory, one page (directory) at a time. libtiff
// itself states what a read holds (TIFFGetField, its strip, tile and
// scanline sizes; the JPEG header of each strip of a JPEG-compressed page),
// so a tag it reads differently from another parser (stated twice, of an
// odd type) costs what libtiff will do. Pages are read a row, a strip or a
// row of tiles at a time and averaged into the answer as they come.
// JPEG strips and tiles are decoded by the app's own JPEG watch, one bound
// for the page's scans and each piece's set-up together (jpegstripdecoder.h),
// not by libtiff's codec: at libjpeg's scale for a smaller answer, strips of
// every sample a row at a time, no strip held.
// Floating point grey or RGB samples, which libtiff's RGBA reader does not
// handle, are read a row at a time here; other layouts it does not handle
// are refused as a picture the app does not read.
namespace zuvo {

// More pages than this are not counted (no scan or fax holds them).
inline constexpr int kMaxTiffPages = 4096;

class TiffPictureReader : public PictureReader {
public:
    TiffPictureReader();
    ~TiffPictureReader() override;

    bool open(const QByteArray &bytes, int page, PictureFailure *failure) override;
    int pageCount() const override { return m_pages; }
    PicturePlan plan(QSize to) const override;
    std::optional<QImage> read(QSize to, PictureFailure *failure) override;

    struct Handle;

private:
    std::optional<QImage> readBands(QSize to, PictureFailure *failure);

    const QByteArray *m_bytes = nullptr;
    std::unique_ptr<Handle> m_tiff;
    int m_pages = 1;
};

} // namespace zuvo
