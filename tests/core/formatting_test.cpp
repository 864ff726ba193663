/*
 * Pins the text of byte counts and of relative times. Relative times are measured against a fixed
 * clock, so each case's age in seconds is exact, and both the English and Spanish message sets are
 * checked.
 */
#include "l10n/applocalizations.h"
#include "core/formatting.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace zuvo;

namespace {

// A clock whose now() returns the set time, so formatRelative measures every age from one known
// instant.
struct FixedClock : Clock {
    QDateTime at;
    QDateTime now() const override { return at; }
};

} // namespace

TEST(FormatBytes, UnitsAndDecimalsChangeAtTheirBoundaries)
{
    // Bytes below 1024 stay whole. KB carries one decimal until the rounded value reaches 10, then
    // none, so 1048575 B (1023.999 KB) reads 1024 KB. MB shows one decimal and GB two.
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10239, "10.0 KB"}, // 9.999 KB: still one decimal, rounded
        {10240, "10 KB"},
        {12288, "12 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 + 536870912, "5.50 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatBytes(c.count), c.text) << c.count;
}

TEST(FormatRelative, WholeUnitsRoundedDownInBothLanguages)
{
    FixedClock clock;
    clock.at = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    const AppLocalizationsEn en;
    const AppLocalizationsEs es;
    const struct {
        qint64 secondsAgo;
        const char *english;
        const char *spanish;
    } cases[] = {
        {-3600, "Just now", "Ahora mismo"}, // the future
        {0, "Just now", "Ahora mismo"},
        {59, "Just now", "Ahora mismo"},
        {60, "1 minute ago", "Hace 1 minuto"},
        {59 * 60 + 59, "59 minutes ago", "Hace 59 minutos"},
        {3600, "1 hour ago", "Hace 1 hora"},
        {23 * 3600 + 59 * 60, "23 hours ago", "Hace 23 horas"},
        {24 * 3600, "1 day ago", "Hace 1 día"},
        {48 * 3600, "2 days ago", "Hace 2 días"},
        {400LL * 24 * 3600, "400 days ago", "Hace 400 días"},
    };
    for (const auto &c : cases) {
        // Each age is counted back from the fixed instant and rounded down to whole units, so 23 h
        // 59 min reads 23 hours.
        const QDateTime time = clock.at.addSecs(-c.secondsAgo);
        EXPECT_EQ(formatRelative(en, time, clock), QString::fromUtf8(c.english)) << c.secondsAgo;
        EXPECT_EQ(formatRelative(es, time, clock), QString::fromUtf8(c.spanish)) << c.secondsAgo;
    }
}
