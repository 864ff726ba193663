#pragma once

// Shared by the oracles: the live heap over one piece of work, counted with
// the sanitizer allocator's hooks and held to a limit, and their closing
// line. A work whose live heap goes past its limit is a finding, reported at
// the very allocation that crossed the line.

#include <QByteArray>
#include <QElapsedTimer>

#include <cstddef>

namespace zuvo::fuzz {

// Writes a finding's line, snprintf's way, into `room` bytes at `line`: the
// work held `held` bytes at an allocation of `size` bytes.
using OverrunLine = int (*)(char *line, size_t room, qint64 held, size_t size);

// Installs the hooks; a finding prints `describe`'s line and the stack, and
// aborts.
void watchHeap(OverrunLine describe);

void startHeapCount(qint64 limit);
qint64 stopHeapCount();

// The live heap's peak over `work`, held to `limit`. A block from before the
// work (a cache it trims) counts down too: the count is what the work added,
// never below what it holds. What the work leaves outside itself (a returned
// picture) was counted while it was made.
template <class Work>
qint64 heapPeak(Work work, qint64 limit)
{
    startHeapCount(limit);
    work();
    return stopHeapCount();
}

// The closing line: runs, inputs a second and the work that came nearest its
// limit; printed at exit once started.
class ClosingLine {
public:
    explicit ClosingLine(const char *worksName) : works(worksName) {}
    ~ClosingLine();
    void start() { runningFor.start(); }
    void run() { ++runs; }
    // A work held `held` of `limit`; `what` says which, asked only of the
    // nearest yet.
    template <class What>
    void count(qint64 held, qint64 limit, What what)
    {
        ++done;
        if (const double share = double(held) / double(limit); share > nearest) {
            nearest = share;
            nearestWhat = what();
        }
    }

private:
    const char *works;
    qint64 runs = 0;
    qint64 done = 0;
    QElapsedTimer runningFor;
    double nearest = -1; // the largest share of its limit a work held
    QByteArray nearestWhat;
};

} // namespace zuvo::fuzz
