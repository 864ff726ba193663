#pragma once

// This process's memory as Linux counts it, for the benches' peak figures.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

namespace bench {

// A kB figure of this process from /proc/self/status ("VmRSS", "VmHWM").
inline long statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    }
    throw std::runtime_error("no " + field.toStdString() + " in /proc/self/status");
}

// The process's peak resident memory so far, in MiB. From VmHWM, not
// getrusage: a child started by fork and exec keeps its parent's ru_maxrss,
// so a measuring child would report the bench's own peak.
inline double peakRssMb() { return statusKb("VmHWM") / 1024.0; }

// Starts the peak over from the memory held now (Linux clear_refs 5), so
// that a later peakRssMb() is this step's, not an earlier one's.
inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw std::runtime_error("cannot reset the peak memory");
}

} // namespace bench
