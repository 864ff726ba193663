/*
 * Validates an update manifest's "latest" object into UpdateInfo, compares dotted versions, and
 * writes an UpdateInfo back in the same JSON shape. parseUpdate rejects the offer when version,
 * url or sha256 is missing or malformed, or when the url is not https on the allowed host. Missing
 * build, size and notes fall back to defaults instead. toJson emits the values in their normalized
 * form so that feeding its output to parseUpdate yields an equal UpdateInfo. parseUpdate and
 * isNewerThanInstalled both measure offers against the running UiKit version.
 */
#include "updateinfo.h"

#include "net/servicesettings.h"
#include "ui/uikit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zuvo {
namespace {

// Anchored patterns: "$" also matches before a final newline, so "1.2.3\n"
// would pass as a version (and name the package file).
bool isVersion(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+){0,3}")));
    return pattern.match(text).hasMatch();
}

bool isSha256(const QString &text)
{
    // Only lower-case digits are accepted, so callers lower-case the text first.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(text).hasMatch();
}

// A JSON number without a fraction from 0 to `max` (JSON has one number
// type). Compared as a double first: converting one out of range to an
// integer is undefined.
std::optional<qint64> integer(const QJsonValue &value, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The negated range test also fails for NaN. For example, 3.0 gives 3, while 3.5 and -1 give
    // nothing.
    if (!(number >= 0 && number <= double(max)) || number != std::floor(number))
        return std::nullopt;
    return qint64(number);
}

// Doubles hold every whole number up to 2^53 exactly.
constexpr qint64 kMaxExactInteger = qint64(1) << 53;

QStringList notesFrom(const QJsonValue &value)
{
    // A single string becomes a one-item list. An array keeps its first 8 string items and skips
    // the others, and any other type gives no notes.
    if (value.isString())
        return {value.toString()};
    QStringList notes;
    if (value.isArray())
        for (const QJsonValue &item : value.toArray())
            if (item.isString() && notes.size() < 8)
                notes << item.toString();
    return notes;
}

QStringList pickNotes(const QJsonValue &notes, const QString &lang)
{
    if (!notes.isObject())
        return notesFrom(notes);
    const QJsonObject byLanguage = notes.toObject();
    // Looks up the asked language, then "es", then "en". A null key is skipped, but a present key
    // of the wrong type still ends the search, with no notes.
    for (const QString &key : {lang, QStringLiteral("es"), QStringLiteral("en")}) {
        const QJsonValue entry = byLanguage.value(key);
        if (!entry.isUndefined() && !entry.isNull())
            return notesFrom(entry);
    }
    return {};
}

QList<qulonglong> versionParts(const QString &version)
{
    // For example, "1.2.3-beta+5" loses "+5", then "-beta", and gives the parts [1, 2, 3]. "1.x"
    // gives [1, 0].
    QString text = version.section(QLatin1Char('+'), 0, 0);
    text = text.section(QLatin1Char('-'), 0, 0);
    QList<qulonglong> parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong number = part.trimmed().toULongLong(&ok);
        parts << (ok ? number : 0);
    }
    return parts;
}

} // namespace

std::optional<UpdateInfo> parseUpdate(const QJsonValue &manifest, const QString &lang)
{
    const QJsonValue latestValue = manifest.toObject().value(QStringLiteral("latest"));
    if (!latestValue.isObject())
        return std::nullopt;
    const QJsonObject latest = latestValue.toObject();

    UpdateInfo info;
    const QJsonValue version = latest.value(QStringLiteral("version"));
    if (!version.isString() || !isVersion(version.toString()))
        return std::nullopt;
    info.version = version.toString();
    // A missing or invalid build counts as 0 rather than rejecting the offer.
    info.build = integer(latest.value(QStringLiteral("build")), kMaxExactInteger).value_or(0);

    const QJsonValue url = latest.value(QStringLiteral("url"));
    if (!url.isString())
        return std::nullopt;
    // Kept in the form it is written back in (toJson), so that a stored
    // offer reads back equal: "#" inside a fragment becomes "%23".
    info.url = QUrl(QUrl(url.toString(), QUrl::StrictMode).toString(QUrl::FullyEncoded), QUrl::StrictMode);
    // An empty authority rejects addresses that have no host part, before the allowed-host test
    // runs.
    if (!info.url.isValid() || info.url.authority().isEmpty() || info.url.scheme() != QLatin1String("https")
        || !hostAllowed(info.url))
        return std::nullopt;

    const QJsonValue digest = latest.value(QStringLiteral("sha256"));
    if (!digest.isString() || !isSha256(digest.toString().toLower()))
        return std::nullopt;
    info.sha256 = digest.toString().toLower();

    info.notes = pickNotes(latest.value(QStringLiteral("notes")), lang);
    const QJsonValue minimum = latest.value(QStringLiteral("minSupportedVersion"));
    // The offer becomes mandatory when the running version is below minSupportedVersion. A
    // malformed minimum is ignored.
    if (minimum.isString() && isVersion(minimum.toString()) && compareVersions(UiKit::version(), minimum.toString()) < 0)
        info.mandatory = true;
    info.size = integer(latest.value(QStringLiteral("size")), kMaxExactInteger);
    // Only a JSON true counts; "true" or 1 leaves mandatory unchanged.
    if (latest.value(QStringLiteral("mandatory")) == QJsonValue(true))
        info.mandatory = true;
    return info;
}

int compareVersions(const QString &a, const QString &b)
{
    // Compared numerically, so "1.10" is newer than "1.9". The loop runs to the longer list,
    // treating missing parts as 0.
    const QList<qulonglong> left = versionParts(a);
    const QList<qulonglong> right = versionParts(b);
    // Every part, as dpkg orders the package versions: 1.7.0.1 after 1.7.0.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qulonglong x = left.value(i, 0);
        const qulonglong y = right.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerThanInstalled(const UpdateInfo &info)
{
    const int order = compareVersions(info.version, UiKit::version());
    // Equal versions fall back to the build. Version 1.2.3 build 40 is newer than an installed
    // 1.2.3 build 39.
    return order > 0 || (order == 0 && info.build > UiKit::buildNumber());
}

bool hostAllowed(const QUrl &address)
{
    const QString host = address.host().toLower();
    const QString allowed = ServiceSettings::current().downloadHost.toLower();
    // With no host configured, every address is refused.
    if (allowed.isEmpty() || host.isEmpty())
        return false;
    // The dot keeps subdomains only: with "b.c" allowed, "a.b.c" passes but "ab.c" does not.
    return host == allowed || host.endsWith(QLatin1Char('.') + allowed);
}

QJsonValue toJson(const UpdateInfo &info)
{
    QJsonObject latest{
        {QStringLiteral("version"), info.version},
        {QStringLiteral("build"), info.build},
        {QStringLiteral("url"), info.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("sha256"), info.sha256},
        {QStringLiteral("notes"), QJsonArray::fromStringList(info.notes)},
        {QStringLiteral("mandatory"), info.mandatory},
    };
    // An absent size is left out, so it reads back as empty instead of 0.
    if (info.size)
        latest.insert(QStringLiteral("size"), double(*info.size));
    return latest;
}

} // namespace zuvo
