#pragma once

// Internal to src/pdf: writing engine documents to memory.

#include "fz.h"

namespace zuvo::pdf::detail {

// Writes `doc` in full (not incremental), without any security handler,
// dropping unused objects. Throws EngineError.
QByteArray writeDocument(fz_context *ctx, pdf_document *doc);

} // namespace zuvo::pdf::detail
