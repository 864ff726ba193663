#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zuvo {

// When reports are sent: after asking (the default), always, or never.
enum class ErrorReportMode { ask, automatic, never };

// "ask", "auto", "never": the stored names.
QString toString(ErrorReportMode mode);
// The mode of that exact name; ask for anything else ("AUTO" included).
ErrorReportMode errorReportModeFromName(const QString &name);

// One captured error, as queued and as sent.
struct ErrorReport {
    QString id;      // capture time in microseconds, base 36, "-", number in the run
    QString time;    // UTC, ISO 8601 with microseconds: 2026-01-31T09:15:02.123456Z
    QString kind;    // "platform" (C++ exceptions) or "qt" (uncaught QML/JavaScript errors)
    QString message; // scrubbed, at most 1,500 characters
    QString stack;   // scrubbed, at most 5,000 characters, "" when there is none
    QString appVersion;
    qint64 build = 0;
    QString os;     // "linux " + the distribution's name and version, or "unknown"
    QString locale; // BCP-47

    // The nine keys in the order above (JSON objects in Qt sort their keys,
    // so the text is written here).
    QByteArray toJson() const;
    // A JSON object's fields; a missing or mistyped text field is "", a
    // missing or non-integer build 0. Not an object (or not JSON): none.
    static std::optional<ErrorReport> fromJson(const QByteArray &json);
};

} // namespace zuvo
