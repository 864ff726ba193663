#pragma once

#include <QByteArray>

namespace zuvo::pdf {

class EngineContext;

// Pixels of 4 bytes each, in memory order blue, green, red, alpha, with the
// colour premultiplied by alpha; rows 4 x width bytes apart, top row first.
// The layout renderPage draws into.
struct Bitmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
};

// PNG files through the engine's own codec, for a program that does without
// Qt's image module (the thumbnailer: loading it costs more than a small
// thumbnail does). Same thread rule as EngineDocument.

// Decodes any PNG the engine reads (grey, palette, with or without alpha)
// into a bitmap. A file whose header states more than `maxPixels` pixels is
// refused before anything is decoded: a few KB may claim gigabytes. Throws
// EngineError (Generic for bytes that are not a PNG it can read or too
// large, OutOfMemory past the context's limit).
Bitmap decodePng(EngineContext &context, const QByteArray &png, qint64 maxPixels);

// Encodes `bitmap`, taken as opaque, as an 8-bit RGB PNG (its alpha is not
// written). Throws std::invalid_argument for a null bitmap or one whose
// pixels do not match its size, EngineError.
QByteArray encodePng(EngineContext &context, const Bitmap &bitmap);

} // namespace zuvo::pdf
