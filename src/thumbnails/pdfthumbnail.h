#pragma once

#include <QByteArray>
#include <QImage>

#include <chrono>
#include <stdexcept>

namespace zuvo::thumbnails {

// Why no thumbnail could be made; what() is one short line for a log.
class ThumbnailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Deadline = std::chrono::steady_clock::time_point;

// Page 1 of the PDF in `bytes`, its longer side `size` pixels, drawn with its
// annotations and form fields on opaque white, with `logo` in the
// bottom-right corner (no logo when `logo` is null). The result is
// Format_RGB32. A render still running at `deadline` is stopped; opening
// the document cannot be stopped, so the caller needs its own backstop for
// that (see the thumbnailer program). Throws ThumbnailError when the bytes
// are not a PDF, need a password, have no usable page 1, memory runs out or
// the deadline passes; std::invalid_argument when `size` is not positive.
QImage renderPdfThumbnail(const QByteArray &bytes, int size, const QImage &logo, Deadline deadline);

// The thumbnail's pixel size for a page of `pageSize` points (as
// displayed) at `size`: the longer side becomes `size`, each side at least
// 1 px. Throws ThumbnailError when a side is not above 0 or not finite.
QSize thumbnailSize(QSizeF pageSize, int size);

} // namespace zuvo::thumbnails
