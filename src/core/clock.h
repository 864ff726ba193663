#pragma once

#include <QDateTime>

namespace zuvo {

// The time source of code that compares against "now", so tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The system clock; lives for the process.
    static const Clock &system();
};

inline const Clock &Clock::system()
{
    struct SystemClock final : Clock {
        QDateTime now() const override { return QDateTime::currentDateTime(); }
    };
    static const SystemClock clock;
    return clock;
}

} // namespace zuvo
