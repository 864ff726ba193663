#pragma once

#include <QByteArray>
#include <QImage>
#include <QIODevice>

namespace zuvo {

// A GIF89a of the picture written to `out` as giflib codes it: colours
// quantised to 255, palette index 255 transparent for pixels of alpha below
// 128. Throws std::runtime_error when giflib fails, `out` refuses a write or
// the picture is larger than GIF allows (65,535 a side).
void encodeGif(const QImage &image, QIODevice *out);
// The same answered whole.
QByteArray encodeGif(const QImage &image);

// Beside the picture it reads (straight alpha: no copy), encodeGif holds its
// colour planes and indexes, 4 bytes a pixel, and giflib's own tables:
// GifQuantizeBuffer's 32,768-entry colour histogram (24 bytes an entry,
// 768 KiB) and the LZW coder's 32 KiB hash table; its output goes to `out`.
qint64 gifEncoderBytes(QSize size);

} // namespace zuvo
