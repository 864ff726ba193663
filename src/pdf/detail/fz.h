#pragma once

// Internal to src/pdf: the only header that pulls in the engine's API.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "../enginecontext.h"
#include "../engineerror.h"

#include <mutex>
#include <string>

namespace zuvo::pdf {

struct EngineContext::Impl {
    fz_context *ctx = nullptr;
    std::mutex locks[FZ_LOCK_MAX];
};

namespace detail {

inline fz_context *ctxOf(EngineContext &c) { return c.impl().ctx; }

// What an fz_catch block records; the C++ caller throws after the block.
struct Caught {
    int code = FZ_ERROR_NONE;
    std::string message;

    void record(fz_context *ctx)
    {
        code = fz_caught(ctx);
        message = fz_caught_message(ctx);
    }
    explicit operator bool() const { return code != FZ_ERROR_NONE; }
};

// Throws the EngineError that matches a caught engine error. Never call it
// inside an fz block.
[[noreturn]] void throwCaught(const Caught &caught, const char *what);

} // namespace detail
} // namespace zuvo::pdf
