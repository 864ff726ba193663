#pragma once

#include "concurrency/jobstop.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

// The memory every decoded picture of the process comes out of, as
// ImageMagick's resource limits do: a decode reserves what it will hold
// before it allocates, and gives it back when its pixels are freed. Any
// thread.
//
// Reservations that do not fit wait in one queue and are served in the
// order they came, as a fair semaphore serves them (Go's
// semaphore.Weighted): when memory comes back, the first waiter takes it if
// it fits, and nobody behind it is served before it, even one that would
// fit at once. Letting small requests pass would starve a large one for as
// long as small ones keep coming (a batch of thumbnails before a 108 MP
// photo); in order, each waits at most for those before it. The price is
// that a small request may wait behind a large one while memory sits free:
// it waits no longer than the large one takes, and at worst ends busy like
// any wait. A reservation that may not wait (the interface thread's) never
// passes the queue either. A thread that holds pictures and asks for more
// may queue behind one that needs what it holds: the one before it runs out
// of time first and ends busy, and the queue moves on.
namespace zuvo {

class DeviceProfile;

class ImageMemoryBudget {
public:
    explicit ImageMemoryBudget(qint64 capacityBytes) : m_capacity(capacityBytes) {}
    ImageMemoryBudget(const ImageMemoryBudget &) = delete;
    ImageMemoryBudget &operator=(const ImageMemoryBudget &) = delete;

    // The process's budget: capacityFor the machine and the environment's
    // ZUVO_IMAGE_MEMORY_LIMIT_MB, read once.
    static ImageMemoryBudget &process();
    // The machine's budget, or `limitMb` MiB when that is lower: the variable
    // only ever lowers it. A value that is not a whole number of MiB above 0,
    // or that is above the machine's, is ignored with a warning. nullopt:
    // the variable is not set.
    static qint64 capacityFor(const DeviceProfile &device, const std::optional<QByteArray> &limitMb);

    qint64 capacity() const;
    qint64 inUse() const;
    // Tests and benchmarks only: what `process()` gives from now on.
    void setCapacity(qint64 bytes);

    enum class Outcome { reserved, tooLarge, busy, cancelled };
    // Takes `bytes` from the budget. More than the whole capacity is refused
    // at once (tooLarge). It is reserved at once when it fits and nobody
    // waits; otherwise it waits its turn for at most `wait` (busy when the
    // turn has not come by then, tooLarge when the capacity is lowered below
    // it meanwhile) and leaves the queue as soon as `stop` is requested
    // (cancelled): by default the stop of the job running on this thread, so
    // a decode nobody wants any more stops waiting (jobstop.h).
    Outcome reserve(qint64 bytes, std::chrono::milliseconds wait, std::stop_token stop = currentJobStop());
    // When nothing is held any more after large work (kLargeWorkBytes given
    // back since the budget was last idle), the allocator's free memory goes
    // back to the system (releaseFreeMemory): the pixels are freed by then.
    void release(qint64 bytes);
    static constexpr qint64 kLargeWorkBytes = 64LL * 1024 * 1024;

    // How long a decode may wait for others on the calling thread: a while
    // on workers, never on the interface thread (what it waits for may need
    // that very thread to be freed).
    static std::chrono::milliseconds waitOnThisThread();

    // How many reservations wait their turn.
    int waiting() const;
    // Tests only: blocks until at least `count` reservations wait, or `atMost`
    // has passed; whether they do.
    bool waitForWaiting(int count, std::chrono::milliseconds atMost) const;

private:
    struct Waiter;
    void serveWaiting(); // under m_mutex

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_queueChanged; // for waitForWaiting
    qint64 m_capacity;
    qint64 m_inUse = 0;
    qint64 m_releasedSinceIdle = 0;
    std::deque<Waiter *> m_queue; // first come first; each lives on its waiting thread's stack
};

// Bytes held in an ImageMemoryBudget, given back when this ends (or is
// moved from). Move-only.
class ImageReservation {
public:
    ImageReservation() = default;
    ImageReservation(ImageMemoryBudget &budget, qint64 bytes) : m_budget(&budget), m_bytes(bytes) {}
    ImageReservation(ImageReservation &&other) noexcept;
    ImageReservation &operator=(ImageReservation &&other) noexcept;
    ~ImageReservation() { reset(); }

    qint64 bytes() const { return m_bytes; }
    // Gives back what is above `bytes` (never takes more).
    void shrinkTo(qint64 bytes);
    void reset();

private:
    ImageMemoryBudget *m_budget = nullptr;
    qint64 m_bytes = 0;
};

} // namespace zuvo
