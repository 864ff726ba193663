/*
 * Turns error reports to and from the JSON text they are queued and sent as, and maps report modes
 * to their stored names and back. toJson writes every field by hand in a fixed order, escaping
 * each string through quoted so it matches Qt's own JSON escaping. fromJson reads the fields back
 * leniently and loses a report only when the text is not a JSON object.
 */
#include "errorreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace zuvo {
namespace {

// A JSON string literal, escaped as QJsonDocument escapes it.
QByteArray quoted(const QString &text)
{
    // A one-element array is the smallest document Qt will write around a bare string; for a"b the
    // compact text is ["a\"b"], and dropping its first and last bytes leaves "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString toString(ErrorReportMode mode)
{
    switch (mode) {
    case ErrorReportMode::ask: return QStringLiteral("ask");
    case ErrorReportMode::automatic: return QStringLiteral("auto");
    case ErrorReportMode::never: return QStringLiteral("never");
    }
    // Reached only for a value outside the three enumerators; it falls back to the default name.
    return QStringLiteral("ask");
}

ErrorReportMode errorReportModeFromName(const QString &name)
{
    // The comparison is exact and case-sensitive, so each name maps back to the mode toString gave
    // it.
    for (ErrorReportMode mode : {ErrorReportMode::ask, ErrorReportMode::automatic, ErrorReportMode::never})
        if (toString(mode) == name)
            return mode;
    return ErrorReportMode::ask;
}

QByteArray ErrorReport::toJson() const
{
    QByteArray json = "{";
    json += "\"id\":" + quoted(id);
    json += ",\"time\":" + quoted(time);
    json += ",\"kind\":" + quoted(kind);
    json += ",\"message\":" + quoted(message);
    json += ",\"stack\":" + quoted(stack);
    json += ",\"appVersion\":" + quoted(appVersion);
    // The build is written as a bare JSON number, unlike the other fields, which are all quoted
    // strings.
    json += ",\"build\":" + QByteArray::number(build);
    json += ",\"os\":" + quoted(os);
    json += ",\"locale\":" + quoted(locale);
    return json + "}";
}

std::optional<ErrorReport> ErrorReport::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    ErrorReport report{
        .id = text("id"),
        .time = text("time"),
        .kind = text("kind"),
        .message = text("message"),
        .stack = text("stack"),
        .appVersion = text("appVersion"),
        .os = text("os"),
        .locale = text("locale"),
    };
    const double build = object.value(QLatin1String("build")).toDouble(NAN);
    if (std::isfinite(build) && build == std::floor(build))
        report.build = static_cast<qint64>(build);
    return report;
}

} // namespace zuvo
