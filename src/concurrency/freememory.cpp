#include "freememory.h"

#include "workerpool.h"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace zuvo {
namespace {

// A thumbnail's pixels stay in the arenas; a page, a photo or its file does not.
constexpr int kOwnMappingBytes = 1024 * 1024;
// Measured on 8 cores after 40 photos: glibc's default (8 a core) left
// 24 MB free in each worker's arena, that malloc_trim does not take back
// (+315 MB idle); two arenas for every thread, +56 MB.
constexpr int kArenas = 2;

std::mutex g_mutex;
std::condition_variable g_idle;
bool g_queued = false;  // a release waits for the trimmer's thread
bool g_running = false; // one runs there now

std::function<void()> &releaser()
{
    static std::function<void()> current = [] { malloc_trim(0); };
    return current;
}

// A thread of its own, a leaf that waits for nothing: a trim walks every
// arena (115 ms for 52 MB of holes), which neither the interface thread nor
// the pools' work should wait for.
WorkerPool &trimmer()
{
    static auto *pool = new WorkerPool(1); // lives for the process
    return *pool;
}

void releaseQueued()
{
    std::function<void()> release;
    {
        std::lock_guard lock(g_mutex);
        g_queued = false; // what is freed from now on needs a trim of its own
        g_running = true;
        release = releaser();
    }
    try {
        if (release)
            release();
    } catch (...) {
    }
    {
        std::lock_guard lock(g_mutex);
        g_running = false;
    }
    g_idle.notify_all();
}

} // namespace

void configureAllocator()
{
    // Both set, both fixed: glibc no longer raises them after each large
    // block it unmaps, and a thread's arena gives back a free top above
    // this (its top is what malloc_trim leaves alone).
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, kOwnMappingBytes);
    mallopt(M_ARENA_MAX, kArenas);
}

void releaseFreeMemory()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_queued)
            return; // the one waiting gives back this memory too
        g_queued = true;
    }
    trimmer().start(releaseQueued);
}

void waitForFreeMemoryReleased()
{
    std::unique_lock lock(g_mutex);
    g_idle.wait(lock, [] { return !g_queued && !g_running; });
}

std::function<void()> setFreeMemoryReleaser(std::function<void()> replacement)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(releaser(), std::move(replacement));
}

} // namespace zuvo
