/*
 * Sizes the process's picture-memory budget and lends bytes from it. reserve takes bytes under the
 * mutex and waits on a condition variable that release and setCapacity signal. An ImageReservation
 * holds what was taken and hands it back through release when reset, shrunk or destroyed. A move
 * leaves the source empty, so only one object ever releases a given amount.
 */
#include "imagememorybudget.h"

#include "deviceprofile.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace zuvo {

qint64 ImageMemoryBudget::capacityFor(const DeviceProfile &device, const QByteArray &limitMb)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 512 " gives 512 MiB, 536870912 bytes. Zero, a negative
    // number, non-digits or 2^40 MiB and up fall back to the device's size; the upper bound keeps
    // the product within qint64.
    const qint64 mb = limitMb.trimmed().toLongLong(&ok);
    if (ok && mb > 0 && mb < (qint64(1) << 40))
        return mb * 1024 * 1024;
    return device.imageMemoryBytes();
}

ImageMemoryBudget &ImageMemoryBudget::process()
{
    // Built once, on the first call, so the variable is read only once per run.
    static ImageMemoryBudget budget(
        capacityFor(DeviceProfile::current(), qgetenv("ZUVO_IMAGE_MEMORY_LIMIT_MB")));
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

void ImageMemoryBudget::setCapacity(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_capacity = bytes;
    }
    m_freed.notify_all();
}

ImageMemoryBudget::Outcome ImageMemoryBudget::reserve(qint64 bytes, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    // Refused before any wait, because an amount over the whole capacity could never fit.
    if (bytes > m_capacity)
        return Outcome::tooLarge;
    // With a wait of 0, on the interface thread, this answers at once.
    const bool fits = m_freed.wait_for(lock, wait, [&] { return m_inUse + bytes <= m_capacity; });
    if (!fits)
        return Outcome::busy;
    m_inUse += bytes;
    return Outcome::reserved;
}

void ImageMemoryBudget::release(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
    }
    m_freed.notify_all();
}

std::chrono::milliseconds ImageMemoryBudget::waitOnThisThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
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
    if (this != &other) {
        // Gives back what this one held before it takes over the other's bytes.
        reset();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void ImageReservation::shrinkTo(qint64 bytes)
{
    if (m_budget && bytes < m_bytes) {
        // A negative size counts as 0: holding 100, shrinkTo(-5) gives back all 100.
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
