#include "preferencestore.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include "concurrency/workerpool.h"

namespace zuvo {
namespace {

QString stored(const QString &key) { return QLatin1String(PreferenceStore::kKeyPrefix) + key; }

// One writer thread keeps the writes in the order they were made.
WorkerPool &writerPool()
{
    static auto *pool = new WorkerPool(1); // lives for the process; one thread keeps the writes in order
    return *pool;
}

bool writeFile(const QString &path, const QByteArray &json)
{
    if (!makeFolders(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(json) != json.size())
        return false;
    return file.commit();
}

} // namespace

void PreferenceStore::waitForWrites() { writerPool().waitForDone(); }

PreferenceStore::PreferenceStore(QString filePath, QJsonObject values)
    : m_filePath(std::move(filePath)), m_values(std::move(values))
{
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &filePath)
{
    QJsonObject values;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            values = doc.object();
    }
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(filePath, values));
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/preferences.json");
}

bool PreferenceStore::contains(const QString &key) const { return m_values.contains(stored(key)); }

QString PreferenceStore::getString(const QString &key, const QString &fallback) const
{
    const QJsonValue v = m_values.value(stored(key));
    return v.isString() ? v.toString() : fallback;
}

bool PreferenceStore::getBool(const QString &key, bool fallback) const
{
    const QJsonValue v = m_values.value(stored(key));
    return v.isBool() ? v.toBool() : fallback;
}

qint64 PreferenceStore::getInt(const QString &key, qint64 fallback) const
{
    const QJsonValue v = m_values.value(stored(key));
    return v.isDouble() ? v.toInteger(fallback) : fallback;
}

QStringList PreferenceStore::getStringList(const QString &key) const
{
    QStringList list;
    for (const QJsonValue &v : m_values.value(stored(key)).toArray())
        if (v.isString())
            list.append(v.toString());
    return list;
}

WorkerFuture<bool> PreferenceStore::setString(const QString &key, const QString &value)
{
    m_values.insert(stored(key), value);
    return write();
}

WorkerFuture<bool> PreferenceStore::setBool(const QString &key, bool value)
{
    m_values.insert(stored(key), value);
    return write();
}

WorkerFuture<bool> PreferenceStore::setInt(const QString &key, qint64 value)
{
    m_values.insert(stored(key), value);
    return write();
}

WorkerFuture<bool> PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    m_values.insert(stored(key), QJsonArray::fromStringList(value));
    return write();
}

WorkerFuture<bool> PreferenceStore::remove(const QString &key)
{
    m_values.remove(stored(key));
    return write();
}

WorkerFuture<bool> PreferenceStore::write()
{
    const QByteArray json = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    return runInBackground(writerPool(),
                                [path = m_filePath, json] { return writeFile(path, json); });
}

} // namespace zuvo
