#pragma once

#include "pdf/enginepng.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>

#include <chrono>
#include <stdexcept>

namespace zuvo::thumbnails {

class ThumbnailInput;

// Why no thumbnail could be made; what() is one short line for a log.
class ThumbnailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Deadline = std::chrono::steady_clock::time_point;

// Page 1 of the PDF in `bytes`, its longer side `size` pixels, drawn with its
// annotations and form fields on opaque white, with `logo` in the
// bottom-right corner (no logo when `logo` is null). The result is opaque.
// A render still running at `deadline` is stopped; opening the document
// cannot be stopped, so the caller needs its own backstop for that (see the
// thumbnailer program). Throws ThumbnailError when the bytes
// are not a PDF, need a password, have no usable page 1, memory runs out or
// the deadline passes; std::invalid_argument when `size` is not positive.
pdf::Bitmap renderPdfThumbnail(const QByteArray &bytes, int size, const pdf::Bitmap &logo, Deadline deadline);

// The same for a checked input file, which the engine reads only as far as
// it needs: a large file costs no more than its first page.
pdf::Bitmap renderPdfThumbnail(const ThumbnailInput &input, int size, const pdf::Bitmap &logo,
                               Deadline deadline);

// The thumbnail's pixel size for a page of `pageSize` points (as
// displayed) at `size`: the longer side becomes `size`, each side at least
// 1 px. Throws ThumbnailError when a side is not above 0 or not finite.
QSize thumbnailSize(QSizeF pageSize, int size);

} // namespace zuvo::thumbnails
