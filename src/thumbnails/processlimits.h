#pragma once

#include <chrono>
#include <cstdint>

namespace zuvo::thumbnails {

// Backstops for a program that file managers run on every PDF they meet,
// usually without limits of their own. Main thread, before other threads.

// Caps the address space at what the process maps now plus `headroom`, the
// CPU time at `cpu` (then a kill a little later), and core dumps at none.
// Only ever lowers a limit. Returns false when a limit could not be set.
bool limitProcess(std::uint64_t headroomBytes, std::chrono::seconds cpu);

// Ends the process with exit code 1 and `message` as its one line on
// standard error when `after` has passed (SIGALRM) or the CPU limit is hit
// (SIGXCPU): the backstop for work that cannot be cancelled, such as
// opening a document. `message` must outlive the alarm.
void armAlarm(std::chrono::milliseconds after, const char *message);
// Turns the alarm off; after this nothing ends the process from outside
// but the CPU limit.
void disarmAlarm();

} // namespace zuvo::thumbnails
