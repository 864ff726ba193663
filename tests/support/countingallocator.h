#pragma once

#include <QtGlobal>

#include <functional>

// Counts the heap one piece of work adds, for a test program that links
// countingallocator.cpp: it replaces malloc and its kin for the whole
// process (operator new, Qt and the picture libraries included) and hands
// every block to glibc's own allocator.
namespace zuvo::test {

// The most the heap held at once, in blocks made while `work` ran (their
// usable size), above what it held before; blocks made before and freed
// meanwhile do not count down. One piece of work at a time, on any thread.
qint64 heapPeakOf(const std::function<void()> &work);

} // namespace zuvo::test
