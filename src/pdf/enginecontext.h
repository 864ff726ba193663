#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zuvo::pdf {

// One engine context: the engine's allocator, resource store and error stack.
// A context is used by one thread only. Every thread that touches the engine
// has its own independent context (EngineContext::forThisThread()); cloned
// contexts would serialise every allocation on one shared lock.
class EngineContext {
public:
    explicit EngineContext(std::size_t storeBytes = kDefaultStoreBytes);
    ~EngineContext();
    EngineContext(const EngineContext &) = delete;
    EngineContext &operator=(const EngineContext &) = delete;

    // The context of the calling thread, created on first use and dropped
    // when the thread ends. Throws EngineError when the engine cannot start.
    static EngineContext &forThisThread();

    // Drops the calling thread's context now, before the thread ends; one
    // whose documents are still held elsewhere goes with the last of them.
    // Safe when the thread has none.
    static void releaseForThisThread();

    // Number of contexts alive in the process (for tests and diagnostics).
    static int liveCount();

    static constexpr std::size_t kDefaultStoreBytes = 64u << 20;
    // What the engine may hold at once in one context, documents, caches and
    // render buffers together: past it an allocation fails and the work
    // stops with EngineError(OutOfMemory) rather than take the machine.
    static constexpr std::size_t kMemoryLimit = std::size_t(2) << 30;

    // Bytes the engine holds now in this context (for tests and diagnostics).
    std::size_t allocatedBytes() const;
    // The most it held since the last call (or its start); starts the next
    // period at what it holds now.
    std::size_t takePeakBytes();

    struct Impl;
    Impl &impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace zuvo::pdf
