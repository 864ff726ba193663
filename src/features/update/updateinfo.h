#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zuvo {

// One offered version, as the update manifest describes it.
struct UpdateInfo {
    QString version; // digits and dots, at most four parts
    qint64 build = 0; // a manifest may number builds past 32 bits
    QUrl url;        // https, on an allowed host
    QString sha256;  // 64 lower-case hex digits
    std::optional<qint64> size;
    bool mandatory = false;
    QStringList notes; // in the asked language, at most 8

    bool operator==(const UpdateInfo &) const = default;
};

// The manifest's "latest" entry, or none when a required field is missing or
// broken (no error: nothing is offered). `lang` picks the notes ("en"/"es").
// Reads the allowed download host from ServiceSettings::current().
std::optional<UpdateInfo> parseUpdate(const QJsonValue &manifest, const QString &lang);

// -1, 0 or 1 over every numeric part (a missing part counts 0, so 1.7 equals
// 1.7.0 and 1.7.0.1 is newer); "+build" and "-tag" are cut off, a part that
// is no number counts 0.
int compareVersions(const QString &a, const QString &b);

// Newer than the running version and build (UiKit).
bool isNewerThanInstalled(const UpdateInfo &info);

// The address's host is the allowed download host or one of its subdomains.
bool hostAllowed(const QUrl &address);

// The info as a manifest's "latest" entry (notes as a list), so a stored
// offer is read back through parseUpdate with the same checks.
QJsonValue toJson(const UpdateInfo &info);

} // namespace zuvo
