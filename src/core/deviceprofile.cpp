/*
 * Reads total memory from /proc/meminfo once per process and pairs it with Qt's ideal thread
 * count. A missing file or an odd line leaves memory at 0, meaning unknown.
 */
#include "deviceprofile.h"

#include <QFile>
#include <QThread>

namespace zuvo {

int DeviceProfile::parseMemInfoMb(const QByteArray &meminfo)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        // After the label, "   16303412 kB" simplifies to "16303412 kB", which gives 15921 MiB.
        const QList<QByteArray> parts = line.mid(9).simplified().split(' ');
        bool ok = false;
        const qulonglong kib = parts.value(0).toULongLong(&ok);
        if (!ok || parts.value(1) != "kB")
            return 0;
        return int(kib / 1024);
    }
    return 0;
}

const DeviceProfile &DeviceProfile::current()
{
    // A function-local static is built once, even when first called from several threads.
    static const DeviceProfile profile = [] {
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        const int ramMb = meminfo.open(QIODevice::ReadOnly) ? parseMemInfoMb(meminfo.readAll()) : 0;
        return DeviceProfile(QThread::idealThreadCount(), ramMb);
    }();
    return profile;
}

} // namespace zuvo
