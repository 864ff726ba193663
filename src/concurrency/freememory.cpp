#include "freememory.h"

#include <malloc.h>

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

std::function<void()> &releaser()
{
    static std::function<void()> current = [] { malloc_trim(0); };
    return current;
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
    std::function<void()> release;
    {
        std::lock_guard lock(g_mutex);
        release = releaser();
    }
    if (release)
        release();
}

std::function<void()> setFreeMemoryReleaser(std::function<void()> replacement)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(releaser(), std::move(replacement));
}

} // namespace zuvo
