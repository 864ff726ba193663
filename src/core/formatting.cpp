/*
 * Formats byte counts in 1024-based steps and ages against a Clock, taking the words from
 * AppLocalizations.
 */
#include "formatting.h"

#include "l10n/applocalizations.h"

namespace zuvo {

QString formatBytes(qint64 count)
{
    if (count < 1024)
        return QString::number(count) + QStringLiteral(" B");
    // 1536 gives "1.5 KB", while 12288 gives "12 KB", since a decimal shows only below 10.
    double value = double(count) / 1024;
    if (value < 1024)
        return QString::number(value, 'f', value < 10 ? 1 : 0) + QStringLiteral(" KB");
    value /= 1024;
    if (value < 1024)
        return QString::number(value, 'f', 1) + QStringLiteral(" MB");
    return QString::number(value / 1024, 'f', 2) + QStringLiteral(" GB");
}

QString formatRelative(const AppLocalizations &messages, const QDateTime &time, const Clock &clock)
{
    // Integer division truncates toward zero, so a future time gives zero or fewer minutes and
    // reads "Just now". A gap of 119 s gives 1 minute.
    const qint64 minutes = time.msecsTo(clock.now()) / 60000;
    if (minutes < 1)
        return messages.justNow();
    if (minutes < 60)
        return messages.minutesAgo(int(minutes));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return messages.hoursAgo(int(hours));
    // 50 hours gives 2 days.
    return messages.daysAgo(int(hours / 24));
}

QString formatPagesDetail(const AppLocalizations &messages, int pageCount, qint64 bytes)
{
    return pageCount == 1 ? messages.toolOnePageDetail(formatBytes(bytes))
                          : messages.toolPagesDetail(QString::number(pageCount), formatBytes(bytes));
}

} // namespace zuvo
