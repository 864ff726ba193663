#pragma once

#include <QByteArray>

#include <algorithm>

namespace zuvo {

// What kind of machine we run on, measured once per process.
class DeviceProfile {
public:
    DeviceProfile(int cpuCount, int ramMb) : m_cpuCount(cpuCount), m_ramMb(ramMb) {}

    // Detected on the first call, then the same object. Never fails.
    static const DeviceProfile &current();

    int cpuCount() const { return m_cpuCount; }
    int ramMb() const { return m_ramMb; } // 0 when unknown

    // At most 2 processors, or known memory of at most 4096 MiB.
    bool isLowEnd() const { return m_cpuCount <= 2 || (m_ramMb > 0 && m_ramMb <= 4096); }

    // The viewer's budget for cached page images.
    qint64 pageCacheBytes() const { return isLowEnd() ? 41943040 : 104857600; }

    // What page workers may hold at once (compress, render): an eighth of the
    // machine's memory, at least 256 MiB. A desktop gives a few hundred
    // megabytes for a few seconds; a 4 GiB laptop stays near 512 MiB.
    qint64 pageWorkerBudgetBytes() const { return std::max<qint64>(qint64(m_ramMb) * 1024 * 1024 / 8, kMinPageWorkerBudget); }
    static constexpr qint64 kMinPageWorkerBudget = 256LL * 1024 * 1024;

    // What decoded pictures may hold at once (ImageMemoryBudget): a quarter
    // of the machine's memory, at least 512 MiB, so a 108 MP photo turned by
    // its EXIF (two full copies) still opens on a 4 GiB laptop.
    qint64 imageMemoryBytes() const { return std::max<qint64>(qint64(m_ramMb) * 1024 * 1024 / 4, kMinImageMemory); }
    static constexpr qint64 kMinImageMemory = 512LL * 1024 * 1024;

    // Total memory in MiB from a /proc/meminfo text; 0 when it is not there.
    static int parseMemInfoMb(const QByteArray &meminfo);

private:
    int m_cpuCount;
    int m_ramMb;
};

} // namespace zuvo
