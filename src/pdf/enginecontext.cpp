#include "enginecontext.h"

#include "detail/fz.h"
#include "enginethreadguard.h"

#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcEngine, "zuvo.pdf.engine", QtWarningMsg)

namespace zuvo::pdf {
namespace {

std::atomic<int> g_liveContexts{0};

void lockMutex(void *user, int lock)
{
    static_cast<EngineContext::Impl *>(user)->locks[lock].lock();
}

void unlockMutex(void *user, int lock)
{
    static_cast<EngineContext::Impl *>(user)->locks[lock].unlock();
}

// The engine's own messages go to the log only, never to the user.
void logWarning(void *, const char *message) { qCDebug(lcEngine, "%s", message); }
void logError(void *, const char *message) { qCDebug(lcEngine, "error: %s", message); }

} // namespace

EngineContext::EngineContext(std::size_t storeBytes) : m_impl(std::make_unique<Impl>())
{
    const fz_locks_context locks{m_impl.get(), lockMutex, unlockMutex};
    m_impl->ctx = fz_new_context(nullptr, &locks, storeBytes);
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
thread_local std::unique_ptr<EngineContext> t_context;
}

EngineContext &EngineContext::forThisThread()
{
    requireEngineThread("context");
    if (!t_context)
        t_context = std::make_unique<EngineContext>();
    return *t_context;
}

void EngineContext::releaseForThisThread() { t_context.reset(); }

int EngineContext::liveCount() { return g_liveContexts.load(); }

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
