/*
 * Converts the recent-files list to and from its stored JSON text and keeps the in-memory list in
 * step with the preference store. RecentFilesNotifier loads the list once at construction. Every
 * change builds a new list, which save puts in place, announces through changed, then writes with
 * setString, passing on the store's future. SearchQueryNotifier holds a shared search text in
 * memory only.
 */
#include "recentfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace zuvo {
namespace {

// The widest span of moments the list accepts: 100,000,000 days each side of
// the epoch. A stored time outside it drops the entry like any other bad one.
constexpr double kMaxEpochMs = 8.64e15;

// Accepts only JSON numbers with no fraction and within about ±9.2e18, so toInteger stays inside
// qint64: 12.5 and "12" give nullopt, 1024.0 gives 1024.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (std::trunc(d) != d || std::abs(d) > 9.2e18)
        return std::nullopt;
    return value.toInteger();
}

QString jsonString(const QString &text)
{
    // Serialising a one-element array yields the quoted, escaped JSON literal between the
    // brackets, e.g. a"b becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // without "[" and "]"
}

} // namespace

QString encodeRecentFiles(const QList<RecentFile> &files)
{
    // Written by hand: QJsonObject would sort the keys.
    QStringList objects;
    for (const RecentFile &f : files) {
        // Numbers and booleans are written bare; strings go through jsonString so quotes and
        // control characters are escaped.
        objects << QStringLiteral("{\"path\":%1,\"name\":%2,\"size\":%3,\"openedAt\":%4,\"favorite\":%5}")
                       .arg(jsonString(f.path), jsonString(f.name), QString::number(f.size),
                            QString::number(f.openedAt.toMSecsSinceEpoch()),
                            f.favorite ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

QList<RecentFile> decodeRecentFiles(const QString &json)
{
    QList<RecentFile> files;
    // Text that fails to parse, or parses to an object, gives an empty array here, so the loop
    // never runs.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue &element : doc.array()) {
        const QJsonObject o = element.toObject();
        const QJsonValue path = o.value(QStringLiteral("path")), name = o.value(QStringLiteral("name"));
        const auto size = integerOf(o.value(QStringLiteral("size")));
        const auto openedAt = integerOf(o.value(QStringLiteral("openedAt")));
        // Any entry missing a field or with a wrong type is skipped, as is one whose openedAt lies
        // beyond kMaxEpochMs, e.g. 9e15.
        if (!element.isObject() || !path.isString() || !name.isString() || !size || !openedAt
            || std::abs(double(*openedAt)) > kMaxEpochMs)
            continue;
        const QJsonValue favorite = o.value(QStringLiteral("favorite"));
        // A missing or non-boolean favorite reads as false instead of dropping the entry.
        files.append({path.toString(), name.toString(), *size, QDateTime::fromMSecsSinceEpoch(*openedAt),
                      favorite.isBool() && favorite.toBool()});
    }
    return files;
}

RecentFilesNotifier::RecentFilesNotifier(PreferenceStore &store, const Clock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock)
{
    if (m_store.contains(QLatin1String(kKey)))
        m_files = decodeRecentFiles(m_store.getString(QLatin1String(kKey)));
}

QVariantList RecentFilesNotifier::filesForQml() const
{
    QVariantList list;
    for (const RecentFile &f : m_files)
        list << QVariant::fromValue(f);
    return list;
}

WorkerFuture<bool> RecentFilesNotifier::save(QList<RecentFile> files)
{
    // The list is replaced and announced before the write, so views show the change even when the
    // write then fails.
    m_files = std::move(files);
    emit changed();
    return m_store.setString(QLatin1String(kKey), encodeRecentFiles(m_files));
}

WorkerFuture<bool> RecentFilesNotifier::record(const QString &name, const QString &path, qint64 size)
{
    // The favourite mark is read first because the old entry with this path is left out below.
    bool favorite = false;
    for (const RecentFile &f : m_files) {
        if (f.path == path) {
            favorite = f.favorite;
            break;
        }
    }
    // The new entry goes first; the loop copies the others in order, skipping the same path and
    // stopping at kMaxEntries, so with 50 entries and a new path the oldest is left out.
    QList<RecentFile> next{{path, name, size, m_clock.now(), favorite}};
    for (const RecentFile &f : m_files)
        if (f.path != path && next.size() < kMaxEntries)
            next.append(f);
    return save(std::move(next));
}

WorkerFuture<bool> RecentFilesNotifier::remove(const QString &path)
{
    QList<RecentFile> next;
    for (const RecentFile &f : m_files)
        if (f.path != path)
            next.append(f);
    return save(std::move(next));
}

WorkerFuture<bool> RecentFilesNotifier::clear() { return save({}); }

WorkerFuture<bool> RecentFilesNotifier::toggleFavorite(const QString &path)
{
    QList<RecentFile> next = m_files;
    // Every entry with this path flips, and the list is saved even when none matched.
    for (RecentFile &f : next)
        if (f.path == path)
            f.favorite = !f.favorite;
    return save(std::move(next));
}

void SearchQueryNotifier::set(const QString &text)
{
    // An unchanged text emits nothing.
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void SearchQueryNotifier::release(const QString &shown)
{
    // Clears only when the text is still the one that box showed.
    if (shown == m_text)
        set(QString());
}

} // namespace zuvo
