#pragma once

#include <QByteArray>

#include <optional>

namespace zuvo {

// A plain JPEG (three colour components, no colour profile, not turned by
// EXIF, within the decoder's size limits) decoded and encoded again at
// `quality` a few rows at a time: the same picture the full decoder and
// encodeImage would give, without the whole picture in memory. Nothing for
// any other file, or for damage of any kind, which the full decoder then
// reports.
std::optional<QByteArray> transcodePlainJpeg(const QByteArray &file, int quality);

} // namespace zuvo
