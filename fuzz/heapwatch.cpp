/*
 * Counts the live heap of one piece of work through the sanitizer allocator's malloc and free
 * hooks, and aborts at the first allocation that takes it past a limit. watchHeap installs the
 * hooks once; startHeapCount resets the counters and arms them, and stopHeapCount disarms them and
 * returns the peak, so the hooks do nothing between counts. The counters are atomics, so
 * allocations on any thread during the work update them.
 */
#include "heapwatch.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zuvo::fuzz {

namespace {

std::atomic<bool> armed{false};
std::atomic<qint64> live{0};
std::atomic<qint64> peak{0};
std::atomic<qint64> allowed{0};
OverrunLine describeOverrun = nullptr;

[[noreturn]] void overrun(qint64 now, size_t size)
{
    // Disarmed first, so allocations made while writing the line or the stack trace do not come
    // back into overrun.
    armed.store(false);
    char line[640];
    const int n = describeOverrun(line, sizeof line, now, size);
    if (n > 0)
        (void)!write(STDERR_FILENO, line, size_t(std::min<int>(n, sizeof line - 1)));
    __sanitizer_print_stack_trace();
    std::abort();
}

void onMalloc(const volatile void *, size_t size)
{
    if (!armed.load(std::memory_order_relaxed))
        return;
    // The live count including this block: 900 bytes live plus a 200-byte block gives 1100.
    const qint64 now = live.fetch_add(qint64(size), std::memory_order_relaxed) + qint64(size);
    qint64 seen = peak.load(std::memory_order_relaxed);
    // Raises the peak only while this count is higher; a failed exchange reloads `seen` and tries
    // again.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    if (now > allowed.load(std::memory_order_relaxed))
        overrun(now, size);
}

void onFree(const volatile void *block)
{
    // The hook gets no size, so the allocator supplies it. A block made before the count was armed
    // also subtracts here.
    if (!armed.load(std::memory_order_relaxed) || !__sanitizer_get_ownership(block))
        return;
    live.fetch_sub(qint64(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

} // namespace

void watchHeap(OverrunLine describe)
{
    describeOverrun = describe;
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

void startHeapCount(qint64 limit)
{
    live.store(0);
    peak.store(0);
    allowed.store(limit);
    // Armed last, so the hooks never see the previous work's counters or limit.
    armed.store(true);
}

qint64 stopHeapCount()
{
    armed.store(false);
    return peak.load();
}

ClosingLine::~ClosingLine()
{
    if (!runningFor.isValid())
        return;
    // A floor of a millisecond keeps the inputs-a-second division finite on a very short run.
    const double seconds = std::max(1e-3, double(runningFor.elapsed()) / 1000);
    std::fprintf(stderr, "==oracle== %lld runs (%lld %s) in %.0f s, %.1f inputs/s; nearest its limit: %.0f%% (%s)\n",
                 static_cast<long long>(runs), static_cast<long long>(done), works, seconds, double(runs) / seconds,
                 nearest * 100, nearestWhat.isEmpty() ? "none" : nearestWhat.constData());
}

} // namespace zuvo::fuzz
