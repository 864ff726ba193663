#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The memory every decoded picture of the process comes out of, as
// ImageMagick's resource limits do: a decode reserves what it will hold
// before it allocates, and gives it back when its pixels are freed. Any
// thread.
namespace zuvo {

class DeviceProfile;

class ImageMemoryBudget {
public:
    explicit ImageMemoryBudget(qint64 capacityBytes) : m_capacity(capacityBytes) {}
    ImageMemoryBudget(const ImageMemoryBudget &) = delete;
    ImageMemoryBudget &operator=(const ImageMemoryBudget &) = delete;

    // The process's budget: sized by the machine, or by the environment's
    // ZUVO_IMAGE_MEMORY_LIMIT_MB (a whole number of MiB above 0) for one run.
    static ImageMemoryBudget &process();
    static qint64 capacityFor(const DeviceProfile &device, const QByteArray &limitMb);

    qint64 capacity() const;
    qint64 inUse() const;
    // Tests and benchmarks only: what `process()` gives from now on.
    void setCapacity(qint64 bytes);

    enum class Outcome { reserved, tooLarge, busy };
    // Takes `bytes` from the budget. More than the whole capacity is refused
    // at once (tooLarge); otherwise waits at most `wait` for others to give
    // back enough (busy when they do not).
    Outcome reserve(qint64 bytes, std::chrono::milliseconds wait);
    void release(qint64 bytes);

    // How long a decode may wait for others on the calling thread: a while
    // on workers, never on the interface thread (what it waits for may need
    // that very thread to be freed).
    static std::chrono::milliseconds waitOnThisThread();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_capacity;
    qint64 m_inUse = 0;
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
