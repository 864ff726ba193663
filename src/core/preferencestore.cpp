#include "preferencestore.h"
#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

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

// Whether something other than a file (or nothing) stands at the name,
// seen without following a link.
bool holdsOther(const QByteArray &name)
{
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return errno != ENOENT;
    return !S_ISREG(info.st_mode);
}

void warnLeftAlone(const QString &path, const char *what)
{
    qCWarning(lcPreferences).noquote() << "Preferences: this run keeps the defaults and saves nothing:" << path << what
                                       << "(left alone)";
}

// Writes `json` to a new file beside `path` and renames it over the name: a
// rename replaces whatever stands there and never writes through a link
// (QSaveFile would follow one at the name). A link or special file there was
// put there on purpose, by the user alone as the folder is private: it is
// left alone and the write fails, told once per store through `warned`. One
// planted between that check and the rename is replaced, its target never
// touched.
bool writeFile(const QString &path, bool dataFolder, const QByteArray &json, std::atomic_bool &warned)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!(dataFolder ? makeDataFolder(folder) : makeFolders(folder)))
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (holdsOther(name)) {
        if (!warned.exchange(true))
            qCWarning(lcPreferences).noquote() << "Preferences: not saved," << path
                                               << "is now a link or a special file (left alone)";
        return false;
    }
    QByteArray temporary = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".preferences-XXXXXX")));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0; // mkostemp's mode passes through the umask
    for (qsizetype at = 0; ok && at < json.size();) {
        const ssize_t n = ::write(fd, json.constData() + at, size_t(json.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += n > 0 ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), name.constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    // The rename itself lasts once the folder is on disk too.
    if (const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The values in the file at `path`: none when it is missing, damaged, or not
// a file of this user (one planted while its folder was open to others).
// Nullopt when a link, pipe, device or socket stands at the name: opened
// without following a link and without waiting for a writer, and its type
// read from the open descriptor, so nothing can be swapped in between.
std::optional<QJsonObject> readFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return QJsonObject();
        if (errno == ELOOP) {
            warnLeftAlone(path, "is a link");
            return std::nullopt;
        }
        if (errno == ENXIO) { // a socket
            warnLeftAlone(path, "is not a regular file");
            return std::nullopt;
        }
        qCWarning(lcPreferences).noquote() << "Preferences: not read," << path << ::strerror(errno);
        return QJsonObject();
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        warnLeftAlone(path, "is not a regular file");
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        qCWarning(lcPreferences).noquote() << "Preferences: not read," << path << "belongs to another user";
        ::close(fd);
        return QJsonObject();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QJsonObject();
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

void PreferenceStore::waitForWrites() { writerPool().waitForDone(); }

PreferenceStore::PreferenceStore(QString filePath, Folders folders, bool usesFile, QJsonObject values)
    : m_filePath(std::move(filePath)), m_folders(folders), m_usesFile(usesFile), m_values(std::move(values)),
      m_warned(std::make_shared<std::atomic_bool>(false))
{
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &filePath)
{
    return opened(filePath, Folders::callers);
}

std::unique_ptr<PreferenceStore> PreferenceStore::opened(const QString &filePath, Folders folders)
{
    std::optional<QJsonObject> values = readFile(filePath);
    const bool usesFile = values.has_value();
    return std::unique_ptr<PreferenceStore>(
        new PreferenceStore(filePath, folders, usesFile, std::move(values).value_or(QJsonObject())));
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
    return opened(path, Folders::dataFolder);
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
    return runInBackground(writerPool(), [path = m_filePath, dataFolder = m_folders == Folders::dataFolder, json,
                                          warned = m_warned] { return writeFile(path, dataFolder, json, *warned);
    });
}

} // namespace zuvo
