/*
 * Keeps one process-wide count of bytes held by decoded pictures under a mutex, against a capacity
 * taken once from the device profile and the ZUVO_IMAGE_MEMORY_LIMIT_MB variable. reserve grants
 * at once only when nobody queues; otherwise it parks a Waiter from its own stack in a first-come
 * queue and sleeps on that waiter's condition variable. Every release or capacity change calls
 * serveWaiting, which grants or refuses waiters strictly from the front. ImageReservation owns
 * granted bytes and hands them back through release when reset, destroyed or moved over.
 */
#include "imagememorybudget.h"

#include "concurrency/freememory.h"
#include "core/deviceprofile.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <utility>

namespace zuvo {
namespace {

Q_LOGGING_CATEGORY(lcImageBudget, "zuvo.images.budget", QtWarningMsg)

constexpr qint64 kMiB = 1024 * 1024;

// `text` as a whole number above 0 (ASCII digits, space around allowed);
// nullopt for anything else, or past what qint64 holds.
std::optional<qint64> positiveWholeNumber(const QByteArray &text)
{
    // The digit check runs before toLongLong so that signs are refused: "-5" and "+5" fail here, "
    // 512 " passes as 512.
    const QByteArray digits = text.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // ok is false for a value past qint64, and "0" is refused here.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

// One reservation waiting its turn, on its own thread's stack.
struct ImageMemoryBudget::Waiter {
    enum class State { waiting, reserved, tooLarge };
    explicit Waiter(qint64 bytes) : bytes(bytes) {}
    const qint64 bytes;
    State state = State::waiting; // set by serveWaiting, under the budget's lock
    std::condition_variable changed;
};

qint64 ImageMemoryBudget::capacityFor(const DeviceProfile &device, const std::optional<QByteArray> &limitMb)
{
    const qint64 machine = device.imageMemoryBytes();
    if (!limitMb)
        return machine;
    const std::optional<qint64> mb = positiveWholeNumber(*limitMb);
    if (!mb) {
        qCWarning(lcImageBudget, "ZUVO_IMAGE_MEMORY_LIMIT_MB=\"%s\" is not a whole number of MiB above 0: ignored, "
                                 "pictures get this machine's %lld MiB",
                  limitMb->constData(), machine / kMiB);
        return machine;
    }
    // With a machine share of 4096 MiB, a limit of 8192 is ignored while 1024 is used.
    if (*mb > machine / kMiB) { // compared in MiB: the bytes of a huge value would overflow
        qCWarning(lcImageBudget, "ZUVO_IMAGE_MEMORY_LIMIT_MB=%lld is above this machine's %lld MiB for pictures, "
                                 "which it may only lower: ignored",
                  *mb, machine / kMiB);
        return machine;
    }
    // mb is at most machine / kMiB here, so the product cannot overflow.
    return *mb * kMiB;
}

ImageMemoryBudget &ImageMemoryBudget::process()
{
    // A function-local static is made once, thread-safely, on the first call; the variable is read
    // then and never again.
    static ImageMemoryBudget budget(capacityFor(DeviceProfile::current(),
                                                qEnvironmentVariableIsSet("ZUVO_IMAGE_MEMORY_LIMIT_MB")
                                                    ? std::optional(qgetenv("ZUVO_IMAGE_MEMORY_LIMIT_MB"))
                                                    : std::nullopt));
    return budget;
}

qint64 ImageMemoryBudget::capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_capacity;
}

qint64 ImageMemoryBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

int ImageMemoryBudget::waiting() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

bool ImageMemoryBudget::waitForWaiting(int count, std::chrono::milliseconds atMost) const
{
    std::unique_lock lock(m_mutex);
    return m_queueChanged.wait_for(lock, atMost, [&] { return int(m_queue.size()) >= count; });
}

void ImageMemoryBudget::setCapacity(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_capacity = bytes;
    // Raising the capacity can serve waiters; lowering it turns the front waiter tooLarge if it is
    // now above the capacity.
    serveWaiting();
}

// Example: capacity 100, in use 70, queue [40, 10]: the 40 does not fit, so the loop stops and the
// 10 waits though it would fit.
void ImageMemoryBudget::serveWaiting()
{
    // In order: the first waiter that does not fit holds up those behind it.
    while (!m_queue.empty()) {
        Waiter *first = m_queue.front();
        if (first->bytes > m_capacity) {
            first->state = Waiter::State::tooLarge; // never fits: it must not hold up the queue
        } else if (m_inUse + first->bytes <= m_capacity) {
            m_inUse += first->bytes;
            first->state = Waiter::State::reserved;
        } else {
            break;
        }
        m_queue.pop_front();
        first->changed.notify_one();
        m_queueChanged.notify_all();
    }
}

ImageMemoryBudget::Outcome ImageMemoryBudget::reserve(qint64 bytes, std::chrono::milliseconds wait,
                                                      std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    if (bytes > m_capacity)
        return Outcome::tooLarge;
    // Only an empty queue allows the quick grant, so a newcomer never passes a waiter.
    if (m_queue.empty() && m_inUse + bytes <= m_capacity) {
        m_inUse += bytes;
        return Outcome::reserved;
    }
    // A zero wait (the interface thread) ends busy without ever joining the queue.
    if (wait <= std::chrono::milliseconds(0))
        return Outcome::busy;
    if (stop.stop_requested())
        return Outcome::cancelled;

    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The waiter lives on this stack, so every path below leaves it off the queue before
    // returning: serveWaiting pops it when it decides, the erase below otherwise.
    Waiter waiter(bytes);
    m_queue.push_back(&waiter);
    m_queueChanged.notify_all();
    bool timeUp = false;
    lock.unlock();
    {
        // Made and dropped outside the lock: a stop requested already runs
        // the callback at once, and dropping it waits for one that runs.
        const std::stop_callback wake(stop, [this, &waiter] {
            std::lock_guard woken(m_mutex);
            waiter.changed.notify_one();
        });
        lock.lock();
        // The loop absorbs spurious wakeups; state is only changed under the lock held here.
        while (waiter.state == Waiter::State::waiting && !stop.stop_requested() && !timeUp)
            timeUp = waiter.changed.wait_until(lock, deadline) == std::cv_status::timeout;
        lock.unlock();
    }
    lock.lock();
    switch (waiter.state) {
    case Waiter::State::reserved:
        // A waiter can be granted just as its stop is requested; the bytes are then handed to
        // those behind it.
        if (!stop.stop_requested())
            return Outcome::reserved;
        // Served as its job was cancelled: given back to those behind it.
        m_inUse -= bytes;
        serveWaiting();
        return Outcome::cancelled;
    case Waiter::State::tooLarge:
        return Outcome::tooLarge;
    case Waiter::State::waiting:
        break;
    }
    // Only the front waiter blocks others, so only its leaving can let someone in.
    const bool wasFirst = m_queue.front() == &waiter;
    std::erase(m_queue, &waiter);
    m_queueChanged.notify_all();
    if (wasFirst)
        serveWaiting(); // those behind it may fit now
    // The loop left while waiting only for time or stop; when both hold, busy is answered.
    return timeUp ? Outcome::busy : Outcome::cancelled;
}

void ImageMemoryBudget::release(qint64 bytes)
{
    bool workEnded = false;
    {
        std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
        m_releasedSinceIdle += bytes;
        serveWaiting();
        // Example: three 30 MiB reservations returned until nothing is held add up to 90 MiB, over
        // kLargeWorkBytes, so memory is trimmed and the count restarts.
        if (m_inUse == 0 && m_releasedSinceIdle >= kLargeWorkBytes) {
            m_releasedSinceIdle = 0;
            workEnded = true;
        }
    }
    // Outside the lock; the trim itself runs on a thread of its own.
    if (workEnded)
        releaseFreeMemory();
}

std::chrono::milliseconds ImageMemoryBudget::waitOnThisThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without a QCoreApplication every thread counts as a worker and may wait.
    if (app && QThread::currentThread() == app->thread())
        return std::chrono::milliseconds(0);
    return std::chrono::seconds(30);
}

ImageReservation::ImageReservation(ImageReservation &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

ImageReservation &ImageReservation::operator=(ImageReservation &&other) noexcept
{
    // Without this guard a self-move would release its own bytes and keep none.
    if (this != &other) {
        reset();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void ImageReservation::shrinkTo(qint64 bytes)
{
    if (m_budget && bytes < m_bytes) {
        // A negative size counts as 0; shrinking 100 to 40 gives back 60.
        m_budget->release(m_bytes - std::max<qint64>(bytes, 0));
        m_bytes = std::max<qint64>(bytes, 0);
    }
}

void ImageReservation::reset()
{
    if (m_budget && m_bytes > 0)
        m_budget->release(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

} // namespace zuvo
