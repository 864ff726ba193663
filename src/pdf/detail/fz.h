#pragma once

// Internal to src/pdf: the only header that pulls in the engine's API.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>
#include <string>

namespace zuvo::pdf {

// Page tree levels walked when counting or finding pages; real trees have
// a handful.
constexpr int kMaxTreeDepth = 64;

struct EngineContext::Impl {
    fz_context *ctx = nullptr;
    std::mutex locks[FZ_LOCK_MAX];
    // Documents opened with this context. A thread that lets its context go
    // while some are still held elsewhere (a worker stopped while a view
    // still owns a document) leaves it to the last of them.
    std::mutex lifeMutex;
    int documents = 0;
    bool released = false;
    // Every engine allocation of this context is counted against `limit`.
    std::atomic<std::size_t> allocated{0};
    std::atomic<std::size_t> limit{kMemoryLimit};
    std::atomic<std::size_t> peak{0};
};

namespace detail {

// Lowers the context's memory limit to what it holds now plus `budget` bytes
// while it lives, then restores it. Made outside engine try blocks.
class MemoryBudget {
public:
    MemoryBudget(EngineContext::Impl &context, std::size_t budget)
        : m_context(context), m_saved(context.limit.load())
    {
        m_context.limit = std::min(m_saved, m_context.allocated.load() + budget);
    }
    ~MemoryBudget() { m_context.limit = m_saved; }
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

private:
    EngineContext::Impl &m_context;
    std::size_t m_saved;
};

} // namespace detail

namespace detail {
extern std::atomic<int> g_liveDocuments;
}

// A document's hold on the context it was opened with: the document is
// dropped with that context, so the context stays until the document goes.
class ContextRef {
public:
    ContextRef() = default;
    ContextRef(const ContextRef &) = delete;
    ContextRef &operator=(const ContextRef &) = delete;
    ~ContextRef() { drop(); }
    ContextRef &operator=(EngineContext *context)
    {
        drop();
        m_context = context;
        if (m_context) {
            std::lock_guard lock(m_context->impl().lifeMutex);
            ++m_context->impl().documents;
        }
        return *this;
    }
    EngineContext *operator->() const { return m_context; }

private:
    void drop()
    {
        if (!m_context)
            return;
        bool none;
        bool last;
        {
            std::lock_guard lock(m_context->impl().lifeMutex);
            none = --m_context->impl().documents == 0;
            last = none && m_context->impl().released;
        }
        if (last) {
            delete m_context;
        } else if (none) {
            // The context's caches serve open documents only: the glyphs it
            // keeps hold their documents' fonts, and its store their pages'
            // pictures and resources, until they are pushed out.
            fz_context *ctx = m_context->impl().ctx;
            fz_purge_glyph_cache(ctx);
            fz_empty_store(ctx);
        }
        m_context = nullptr;
    }

    EngineContext *m_context = nullptr;
};

// Shared by the engine-layer files that work on open documents.
struct EngineDocument::Impl {
    ContextRef context; // first: it goes after the document
    pdf_document *doc = nullptr;
    QByteArray bytes; // keeps shared engine buffers valid
    QString sourceName;
    bool locked = false;
    bool countChecked = false; // the stated page count was held against the tree
    // Each page's object number (0 = look it up the engine's way), read once
    // by page copying; empty until then. The tree of an open document never changes.
    std::vector<int> pageObjects;
    bool pageObjectsRead = false;

    ~Impl()
    {
        if (doc) {
            pdf_drop_document(context->impl().ctx, doc);
            --detail::g_liveDocuments;
        }
    }

    fz_context *ctx() const { return context->impl().ctx; }

    void requireUnlocked() const
    {
        if (locked)
            throw EngineError(EngineError::Kind::NeedsPassword, "document is locked");
    }
};

struct RenderCookie::Impl {
    fz_cookie cookie{};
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

// The engine document behind one of ours (borrowed).
inline pdf_document *docOf(const EngineDocument &d) { return d.impl().doc; }

// Page `index`'s object, borrowed. Before 1.22 the engine's lookup hands out
// a new reference while the page tree is loaded (and a borrowed one
// otherwise), which kept every page looked up that way alive past its
// document; the extra one is dropped here, as the engine itself does since.
// The document's object cache still holds the page. Engine style: may throw
// inside an fz block.
inline pdf_obj *lookupPage(fz_context *ctx, pdf_document *doc, int index)
{
#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR < 22
    const bool newReference = doc->fwd_page_map != nullptr;
#else
    const bool newReference = false;
#endif
    pdf_obj *page = pdf_lookup_page_obj(ctx, doc, index);
    if (newReference)
        pdf_drop_obj(ctx, page);
    return page;
}

} // namespace detail
} // namespace zuvo::pdf
