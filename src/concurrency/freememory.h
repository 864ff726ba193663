#pragma once

#include <functional>

// Memory the C library's allocator keeps after large work, given back to
// the system, as long-running desktop programs do: glibc keeps freed blocks
// in per-thread arenas for reuse, and a batch of decoded photos on worker
// threads leaves hundreds of MB resident on an idle screen. Any thread.
namespace zuvo {

// First thing in main, before any thread allocates (glibc fixes its arena
// limit then): few arenas for all threads, and blocks of a picture's size
// (decoded pixels, a file's bytes) mapped on their own and unmapped when
// freed, instead of glibc's growing threshold moving them into the arenas.
void configureAllocator();

// Asks for the free memory the allocator holds to go back to the system
// (malloc_trim) and returns at once: the trim runs on a thread of its own,
// one for all the requests made before it starts. Never throws.
void releaseFreeMemory();

// Tests: blocks until no release is waiting or running.
void waitForFreeMemoryReleased();

// Tests: what a release does from now on (on the trimmer's thread);
// answers the one before.
std::function<void()> setFreeMemoryReleaser(std::function<void()> releaser);

} // namespace zuvo
