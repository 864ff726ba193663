#pragma once

#include "clock.h"

#include <QString>

namespace zuvo {

class AppLocalizations;

// "512 B", "1.5 KB", "12 KB", "1.0 MB", "1.00 GB": the same in every language.
QString formatBytes(qint64 count);

// A PDF's card line: "1 page · 12 KB", "3 pages · 1.0 MB".
QString formatPagesDetail(const AppLocalizations &messages, int pageCount, qint64 bytes);

// The age of `time` in whole units rounded down: "Just now" (also for a time
// in the future), then minutes, hours, days.
QString formatRelative(const AppLocalizations &messages, const QDateTime &time,
                       const Clock &clock = Clock::system());

} // namespace zuvo
