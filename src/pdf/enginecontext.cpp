#include "enginecontext.h"

#include "concurrency/workerpool.h"
#include "pdf/detail/fz.h"
#include "enginethreadguard.h"

#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcEngine, "zuvo.pdf.engine", QtWarningMsg)

namespace zuvo::pdf {
namespace {

std::atomic<int> g_liveContexts{0};

// Page workers make one pass over the pages: their cache keeps fonts and a
// picture repeated from page to page, not every picture seen, since eight of
// them at the full size held hundreds of megabytes of decoded photos.
constexpr std::size_t kPageWorkerStoreBytes = 16u << 20;

void lockMutex(void *user, int lock)
{
    static_cast<EngineContext::Impl *>(user)->locks[lock].lock();
}

void unlockMutex(void *user, int lock)
{
    static_cast<EngineContext::Impl *>(user)->locks[lock].unlock();
}

// The engine frees a page's text or drawing in one go, megabytes at the top
// of the heap, and glibc handed that back to the system after each page and
// took it again for the next: a third of text extraction went to those calls
// and the TLB flushes they cause on every core. These are the limits glibc's
// own sliding thresholds stop at, set from the start.
void keepFreedHeap()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

// The engine's own messages go to the log only, never to the user.
void logWarning(void *, const char *message) { qCDebug(lcEngine, "%s", message); }
void logError(void *, const char *message) { qCDebug(lcEngine, "error: %s", message); }

// Engine allocations carry their size in a header in front, so that every
// byte is counted when it is freed or resized. 16 bytes keep malloc's
// alignment.
constexpr std::size_t kHeader = 16;

bool reserve(EngineContext::Impl &impl, std::size_t bytes)
{
    const std::size_t before = impl.allocated.fetch_add(bytes, std::memory_order_relaxed);
    if (before + bytes <= impl.limit.load(std::memory_order_relaxed)) {
        if (before + bytes > impl.peak.load(std::memory_order_relaxed))
            impl.peak.store(before + bytes, std::memory_order_relaxed);
        return true;
    }
    impl.allocated.fetch_sub(bytes, std::memory_order_relaxed);
    return false; // the engine empties its caches and tries again, then fails
}

void release(EngineContext::Impl &impl, std::size_t bytes)
{
    impl.allocated.fetch_sub(bytes, std::memory_order_relaxed);
}

std::size_t sizeOf(void *block) { return *reinterpret_cast<std::size_t *>(static_cast<char *>(block) - kHeader); }

void *countedMalloc(void *user, std::size_t size)
{
    auto &impl = *static_cast<EngineContext::Impl *>(user);
    if (size > impl.limit.load(std::memory_order_relaxed) || !reserve(impl, size))
        return nullptr;
    auto *base = static_cast<char *>(std::malloc(size + kHeader));
    if (!base) {
        release(impl, size);
        return nullptr;
    }
    *reinterpret_cast<std::size_t *>(base) = size;
    return base + kHeader;
}

void countedFree(void *user, void *block)
{
    if (!block)
        return;
    release(*static_cast<EngineContext::Impl *>(user), sizeOf(block));
    std::free(static_cast<char *>(block) - kHeader);
}

void *countedRealloc(void *user, void *block, std::size_t size)
{
    if (!block)
        return countedMalloc(user, size);
    if (size == 0) {
        countedFree(user, block);
        return nullptr;
    }
    auto &impl = *static_cast<EngineContext::Impl *>(user);
    const std::size_t old = sizeOf(block);
    if (size > old && (size > impl.limit.load(std::memory_order_relaxed) || !reserve(impl, size - old)))
        return nullptr;
    auto *base = static_cast<char *>(std::realloc(static_cast<char *>(block) - kHeader, size + kHeader));
    if (!base) {
        if (size > old)
            release(impl, size - old);
        return nullptr; // the old block stays valid
    }
    if (size < old)
        release(impl, old - size);
    *reinterpret_cast<std::size_t *>(base) = size;
    return base + kHeader;
}

} // namespace

EngineContext::EngineContext(std::size_t storeBytes) : m_impl(std::make_unique<Impl>())
{
    keepFreedHeap();
    const fz_locks_context locks{m_impl.get(), lockMutex, unlockMutex};
    const fz_alloc_context alloc{m_impl.get(), countedMalloc, countedRealloc, countedFree};
    m_impl->ctx = fz_new_context(&alloc, &locks, storeBytes);
    if (!m_impl->ctx)
        throw EngineError(EngineError::Kind::OutOfMemory, "cannot create engine context");
    fz_set_warning_callback(m_impl->ctx, logWarning, nullptr);
    fz_set_error_callback(m_impl->ctx, logError, nullptr);
    // JavaScript stays off: documents are never allowed to run code.
    ++g_liveContexts;
}

EngineContext::~EngineContext()
{
    fz_drop_context(m_impl->ctx);
    --g_liveContexts;
}

namespace {
// A thread's context goes with the thread (or at releaseForThisThread), unless
// documents opened with it are still held: then the last of them takes it.
struct ThreadContext {
    std::unique_ptr<EngineContext> context;
    ~ThreadContext() { release(); }
    void release()
    {
        if (!context)
            return;
        EngineContext::Impl &impl = context->impl();
        {
            std::lock_guard lock(impl.lifeMutex);
            if (impl.documents > 0) {
                impl.released = true;
                context.release(); // NOLINT: now owned by its documents
                return;
            }
        }
        context.reset();
    }
};
thread_local ThreadContext t_context;
}

EngineContext &EngineContext::forThisThread()
{
    requireEngineThread("context");
    if (!t_context.context) {
        const bool pageWorker = WorkerPool::pages().contains(QThread::currentThread());
        t_context.context = std::make_unique<EngineContext>(pageWorker ? kPageWorkerStoreBytes : kDefaultStoreBytes);
    }
    return *t_context.context;
}

void EngineContext::releaseForThisThread() { t_context.release(); }

int EngineContext::liveCount() { return g_liveContexts.load(); }

std::size_t EngineContext::allocatedBytes() const { return m_impl->allocated.load(); }

std::size_t EngineContext::takePeakBytes()
{
    return m_impl->peak.exchange(m_impl->allocated.load());
}

namespace detail {

void throwCaught(const Caught &caught, const char *what)
{
    qCDebug(lcEngine, "%s failed: %s", what, caught.message.c_str());
    switch (caught.code) {
    case FZ_ERROR_MEMORY:
        throw EngineError(EngineError::Kind::OutOfMemory, caught.message);
    case FZ_ERROR_ABORT:
        throw EngineError(EngineError::Kind::Cancelled, caught.message);
    default:
        throw EngineError(EngineError::Kind::Generic, caught.message);
    }
}

} // namespace detail
} // namespace zuvo::pdf
