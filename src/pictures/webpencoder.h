#pragma once

#include <QByteArray>
#include <QImage>
#include <QIODevice>

#include <functional>

// The app's WebP encoder, straight onto libwebp: a picture's pixels go into
// libwebp's own planes without a copy of ours where their layout allows
// (an opaque 32-bit picture), at the settings `cwebp -q -low_memory` uses. Any thread.
namespace zuvo {

// The picture as lossy WebP at `quality` (clamped to 0..100), with
// libwebp's default method; alpha is kept (coded losslessly) where the
// picture has any, an opaque picture carries none. `stopped`, when given, is
// asked as the encoder goes (each row of blocks): true ends it with no
// answer. Answers empty bytes when stopped or when the encoder fails (it
// does above 16,383 pixels a side). Never throws.
QByteArray encodeWebp(const QImage &image, int quality, const std::function<bool()> &stopped = {});
// The same written to `out` as libwebp hands its bytes over; false when
// stopped, when the encoder fails or `out` refuses a write (what was written
// stays: write to a file that is dropped on failure). For a picture with
// transparency libwebp holds at most `holding` bytes (0: webpEncoderBytes),
// on this thread: where its lossless coder of the alpha plane would need
// more, the plane is stored uncompressed (still lossless, a larger file).
bool encodeWebp(const QImage &image, int quality, QIODevice *out, const std::function<bool()> &stopped = {},
                qint64 holding = 0);

// The most encodeWebp holds beside the picture it reads, its coded bytes
// included, whatever the picture: libwebp's YUV planes and bitstream, and
// for a picture with transparency its lossless coder of the alpha plane,
// which holds more the less the plane repeats itself.
qint64 webpEncoderBytes(QSize size, bool transparent);
// The least a picture with transparency may be encoded within: the alpha
// coder's own planes and the references of a plane that repeats itself (a
// cut-out, a gradient), so only planes of little repetition go uncompressed.
qint64 webpEncoderLeastBytes(QSize size);

} // namespace zuvo
