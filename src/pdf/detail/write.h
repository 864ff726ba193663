#pragma once

// Internal to src/pdf: writing engine documents to memory.

#include "fz.h"

#include <optional>

namespace zuvo::pdf::detail {

// Writes `doc` in full (not incremental), without any security handler,
// dropping unused objects. Throws EngineError.
QByteArray writeDocument(fz_context *ctx, pdf_document *doc);

// Writes `doc` in full without any security handler, as compact as it came:
// streams keep their encoded bytes, other objects go into compressed object
// streams, only what the trailer reaches is kept. Nothing when the document
// holds what this copy cannot carry (a stream with its own crypt filter, no
// catalog): the caller then uses writeDocument. Throws EngineError.
std::optional<QByteArray> writeCompact(fz_context *ctx, pdf_document *doc);

} // namespace zuvo::pdf::detail
