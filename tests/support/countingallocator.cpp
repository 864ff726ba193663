/*
 * Replaces glibc's malloc family with wrappers that forward to the __libc_ entry points. While
 * heapPeakOf runs its work, the wrappers also record each block's usable size in a fixed
 * open-addressed table, keeping live bytes and their peak. made and freed share that table, the
 * counters and a spin lock. The counting flag is read before and again under the lock, so calls
 * that race a start or stop are dropped. heapPeakOf clears the books, turns counting on, runs the
 * work, turns counting off and returns the peak.
 */
#include "countingallocator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <malloc.h>

// glibc's own allocator, under its exported second names.
extern "C" {
void *__libc_malloc(size_t size);
void __libc_free(void *block);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

// The blocks made while counting, by address: open addressing in a fixed
// table (the allocator cannot allocate its own books).
constexpr size_t kSlots = size_t(1) << 20;
struct Slot {
    void *block;
    size_t size;
};
Slot slots[kSlots];
// A tombstone that no real block can have: freed keeps probing past it, while made reuses it.
void *const kRemoved = reinterpret_cast<void *>(uintptr_t(1));

// A spin lock that serialises made, freed and heapPeakOf across threads.
std::atomic_flag busy = ATOMIC_FLAG_INIT;
std::atomic<bool> counting{false};
qint64 live = 0;
qint64 peak = 0;
bool overflowed = false;

struct Lock {
    Lock()
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { busy.clear(std::memory_order_release); }
};

// Drops the low four bits, multiplies by a 64-bit odd constant and keeps the top 20 bits (64 −
// 44), so the index is always below kSlots = 2^20.
size_t slotOf(const void *block) { return (uintptr_t(block) >> 4) * 0x9E3779B97F4A7C15ull >> 44; }

void made(void *block)
{
    if (!block || !counting.load(std::memory_order_relaxed))
        return;
    // Measured outside the lock; this can exceed the requested size.
    const size_t size = malloc_usable_size(block);
    Lock lock;
    // heapPeakOf may have stopped counting while this waited for the lock.
    if (!counting.load(std::memory_order_relaxed))
        return;
    // Linear probing, wrapping with a mask because kSlots is a power of two; n limits the search
    // to one full pass.
    for (size_t i = slotOf(block), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
        if (slots[i].block == nullptr || slots[i].block == kRemoved) {
            slots[i] = {block, size};
            live += qint64(size);
            peak = std::max(peak, live);
            return;
        }
    }
    overflowed = true;
}

void freed(void *block)
{
    if (!block || !counting.load(std::memory_order_relaxed))
        return;
    Lock lock;
    // An empty slot ends the search; a block not found was made before counting began and is
    // ignored.
    for (size_t i = slotOf(block), n = 0; n < kSlots && slots[i].block; i = (i + 1) & (kSlots - 1), ++n) {
        if (slots[i].block == block) {
            live -= qint64(slots[i].size);
            slots[i].block = kRemoved;
            return;
        }
    }
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    void *block = __libc_malloc(size);
    made(block);
    return block;
}

void free(void *block)
{
    freed(block);
    __libc_free(block);
}

void *calloc(size_t count, size_t size)
{
    void *block = __libc_calloc(count, size);
    made(block);
    return block;
}

void *realloc(void *block, size_t size)
{
    // The entry goes before the call because the block may move or be freed; with size 0 and a
    // null result, nothing is recorded again.
    freed(block);
    void *moved = __libc_realloc(block, size);
    made(moved ? moved : (size == 0 ? nullptr : block)); // a failed realloc keeps the block
    return moved;
}

void *memalign(size_t alignment, size_t size)
{
    void *block = __libc_memalign(alignment, size);
    made(block);
    return block;
}

void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void **to, size_t alignment, size_t size)
{
    // Alignment must be a power of two and a multiple of the pointer size, or EINVAL is returned.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = memalign(alignment, size);
    // A null result for size 0 still counts as success.
    if (!block && size != 0)
        return ENOMEM;
    *to = block;
    return 0;
}

void *valloc(size_t size) { return memalign(4096, size); }

// Rounds the size up to whole 4096-byte pages, so 5000 becomes 8192.
void *pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t(4095)); }

} // extern "C"

namespace zuvo::test {

qint64 heapPeakOf(const std::function<void()> &work)
{
    {
        Lock lock;
        std::memset(static_cast<void *>(slots), 0, sizeof slots);
        live = 0;
        peak = 0;
        overflowed = false;
        // Counting starts only after the books are cleared, under the same lock.
        counting.store(true);
    }
    work();
    Lock lock;
    // Switched off under the lock, so no made or freed call is midway when peak is read.
    counting.store(false);
    // Past the table's room the count is unknown: as good as unbounded.
    return overflowed ? std::numeric_limits<qint64>::max() : peak;
}

} // namespace zuvo::test
