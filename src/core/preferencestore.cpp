#include "preferencestore.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "concurrency/workerpool.h"

namespace zuvo {
namespace {

Q_LOGGING_CATEGORY(lcPreferences, "zuvo.preferences", QtWarningMsg)

QString stored(const QString &key) { return QLatin1String(PreferenceStore::kKeyPrefix) + key; }

// One writer thread keeps the writes in the order they were made.
WorkerPool &writerPool()
{
    static auto *pool = new WorkerPool(1); // lives for the process; one thread keeps the writes in order
    return *pool;
}

bool writeFile(const QString &path, bool dataFolder, const QByteArray &json)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!(dataFolder ? makeDataFolder(folder) : makeFolders(folder)))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(json) != json.size())
        return false;
    return file.commit();
}

// The values in the file at `path`: none when it is missing, damaged, or not
// a file of this user (one planted while its folder was open to others).
QJsonObject readFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || info.st_uid != ::geteuid()) {
        if (regular)
            qCWarning(lcPreferences).noquote() << "Preferences: not read," << path << "belongs to another user";
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

void PreferenceStore::waitForWrites() { writerPool().waitForDone(); }

PreferenceStore::PreferenceStore(QString filePath, Folders folders, bool usesFile, QJsonObject values)
    : m_filePath(std::move(filePath)), m_folders(folders), m_usesFile(usesFile), m_values(std::move(values))
{
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &filePath)
{
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(filePath, Folders::callers, true, readFile(filePath)));
}

std::unique_ptr<PreferenceStore> PreferenceStore::openInDataFolder(const QString &dataFolder)
{
    const QString path = QDir(dataFolder).filePath(QStringLiteral("preferences.json"));
    QString refusedFolder;
    if (!makeDataFolder(dataFolder, &refusedFolder))
        return refused(path, refusedFolder
                                 + (QFileInfo(refusedFolder).isSymLink()
                                        ? QStringLiteral(" is a link")
                                        : QStringLiteral(" cannot be made a private folder of this user")));
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(path, Folders::dataFolder, true, readFile(path)));
}

std::unique_ptr<PreferenceStore> PreferenceStore::openDefault()
{
    const std::optional<QString> folder = appDataFolder();
    if (!folder)
        return refused({}, QStringLiteral("the application has no data folder"));
    return openInDataFolder(*folder);
}

std::unique_ptr<PreferenceStore> PreferenceStore::refused(const QString &filePath, const QString &why)
{
    qCWarning(lcPreferences).noquote() << "Preferences: this run keeps the defaults and saves nothing:" << why;
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(filePath, Folders::dataFolder, false, {}));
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
    if (!m_usesFile)
        return runInBackground(writerPool(), [] { return false; }); // in order with the writes before
    const QByteArray json = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    return runInBackground(writerPool(), [path = m_filePath, dataFolder = m_folders == Folders::dataFolder, json] {
        return writeFile(path, dataFolder, json);
    });
}

} // namespace zuvo
