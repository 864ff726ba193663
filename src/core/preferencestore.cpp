#include "preferencestore.h"
#include "keptfile.h"
#include "privatefolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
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

void warnLeftAlone(const QString &path, const char *what)
{
    qCWarning(lcPreferences).noquote() << "Preferences: this run keeps the defaults and saves nothing:" << path << what
                                       << "(left alone)";
}

// Writes `json` through the one writer of kept files: a new file renamed
// over the name. A link or special file there was put there on purpose, by
// the user alone as the folder is private: it is left alone and the write
// fails, told once per store through `warned`.
KeptFileOutcome writeFile(const QString &path, bool dataFolder, const QByteArray &json, std::atomic_bool &warned)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!(dataFolder ? makeDataFolder(folder) : makeFolders(folder))) {
        qCWarning(lcPreferences).noquote() << "Preferences: not saved, the folder" << folder << "cannot be made";
        return KeptFileOutcome::failed;
    }
    KeptFile file(path, &warned);
    if (file.open())
        file.write(json);
    const KeptFileOutcome outcome = file.commit();
    if (outcome == KeptFileOutcome::failed)
        qCWarning(lcPreferences).noquote() << "Preferences: not saved," << path << file.errorString();
    return outcome;
}

const QString kAsideMark = QStringLiteral(".damaged-");
const QString kAsideTime = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Removes all but the newest kSetAsideKept files set aside for `path`: by
// name, which holds the time; only the store's own files named exactly so.
void pruneSetAside(const QString &path)
{
    const QFileInfo name(path);
    const QRegularExpression ours(QStringLiteral("^") + QRegularExpression::escape(name.fileName() + kAsideMark)
                                  + QStringLiteral("\\d{8}-\\d{6}-\\d{3}$"));
    pruneKeptFiles(name.absolutePath(), [&ours](const QString &entry) { return ours.match(entry).hasMatch(); },
                   PreferenceStore::kSetAsideKept, NewestBy::name);
}

// Moves a damaged or oversized file aside, beside itself and named with the
// time, so the user's choices can still be got back by hand: its first
// kMaxFileBytes, as no file the store wrote was larger. `read` is the file
// as it was opened. False when it cannot be moved: then nothing may be
// written over it.
bool setAside(const QString &path, const struct stat &read, const char *why)
{
    const QString aside = path + kAsideMark + QDateTime::currentDateTimeUtc().toString(kAsideTime);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        qCWarning(lcPreferences).noquote() << "Preferences: this run keeps the defaults and saves nothing:" << path
                                           << why << "and cannot be set aside:" << ::strerror(errno);
        return false;
    }
    const int fd = ::open(QFile::encodeName(aside).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == read.st_dev && info.st_ino == read.st_ino
        && info.st_size > PreferenceStore::kMaxFileBytes && ::ftruncate(fd, PreferenceStore::kMaxFileBytes) != 0)
        qCWarning(lcPreferences).noquote() << "Preferences:" << aside << "cannot be cut to 1 MB:" << ::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    pruneSetAside(path);
    qCWarning(lcPreferences).noquote() << "Preferences:" << path << why << "- set aside as" << aside + u';'
                                       << "this run starts from the defaults";
    return true;
}

// The values in the file at `path`: none when it is missing, or not a file of
// this user (one planted while its folder was open to others); none too when
// it is damaged or larger than any real one, after it is set aside (when
// `folderIsOurs`: nothing is moved in a folder the store may not write).
// Nullopt when a link, pipe, device or socket stands at the name, or a
// damaged file cannot be set aside: opened without following a link and
// without waiting for a writer, and its type and size read from the open
// descriptor, so nothing can be swapped in between.
std::optional<QJsonObject> readFile(const QString &path, bool folderIsOurs = true)
{
    const auto putAside = [&](const struct stat &info, const char *why) -> std::optional<QJsonObject> {
        if (folderIsOurs)
            return setAside(path, info, why) ? std::optional(QJsonObject()) : std::nullopt;
        qCWarning(lcPreferences).noquote() << "Preferences:" << path << why << "- this run starts from the defaults";
        return QJsonObject();
    };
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
    // Never read whole: a huge file would hold the window back.
    if (info.st_size > PreferenceStore::kMaxFileBytes) {
        ::close(fd);
        return putAside(info, "is larger than 1 MB");
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QJsonObject();
    }
    const QByteArray bytes = file.read(PreferenceStore::kMaxFileBytes + 1); // it may have grown since
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcPreferences).noquote() << "Preferences: not read," << path << file.errorString();
        return QJsonObject();
    }
    file.close();
    if (bytes.size() > PreferenceStore::kMaxFileBytes)
        return putAside(info, "is larger than 1 MB");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QByteArray why = "is damaged ("
                               + (error.error != QJsonParseError::NoError
                                      ? error.errorString().toUtf8() + " at byte " + QByteArray::number(error.offset)
                                      : QByteArray("not a JSON object"))
                               + ")";
        return putAside(info, why.constData());
    }
    return document.object();
}

} // namespace

struct PreferenceStore::Unsaved {
    std::mutex mutex;
    std::function<void()> tell; // under the mutex; none once the store is gone
    std::atomic_bool told{false};

    // Any thread: the word goes to the interface thread, once.
    static void report(const std::shared_ptr<Unsaved> &unsaved)
    {
        if (unsaved->told.exchange(true) || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [unsaved] {
            std::function<void()> tell;
            {
                std::lock_guard lock(unsaved->mutex);
                tell = unsaved->tell;
            }
            if (tell)
                tell();
        }, Qt::QueuedConnection);
    }
};

void PreferenceStore::waitForWrites() { writerPool().waitForDone(); }

PreferenceStore::PreferenceStore(QString filePath, Folders folders, bool usesFile, QJsonObject values,
                                 QString unwritableFolder)
    : m_filePath(std::move(filePath)), m_folders(folders), m_usesFile(usesFile), m_values(std::move(values)),
      m_unwritableFolder(std::move(unwritableFolder)), m_warned(std::make_shared<std::atomic_bool>(false)), m_unsaved(std::make_shared<Unsaved>())
{
}

PreferenceStore::~PreferenceStore()
{
    waitForWrites();
    setOnUnsaved({});
}

void PreferenceStore::setOnUnsaved(std::function<void()> tell)
{
    std::lock_guard lock(m_unsaved->mutex);
    m_unsaved->tell = std::move(tell);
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
    const QString path = QDir(dataFolder).filePath(QLatin1String(kFileName));
    QString refusedFolder;
    if (makeDataFolder(dataFolder, &refusedFolder))
        return opened(path, Folders::dataFolder);
    // A link at either folder may lead anywhere: nothing is read through it.
    const QFileInfo data(QDir::cleanPath(QDir(dataFolder).absolutePath()));
    if (data.isSymLink() || QFileInfo(data.absolutePath()).isSymLink())
        return refused(path, refusedFolder + QStringLiteral(" is a link"));
    // Any other folder that cannot be made ours (another user's, one that
    // takes no files): the user's own file there still gives the choices
    // saved before, and nothing is written.
    qCWarning(lcPreferences).noquote() << "Preferences: changes last for this run only:" << refusedFolder
                                       << "cannot be made a private folder of this user";
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(
        path, Folders::dataFolder, false, readFile(path, false).value_or(QJsonObject()), refusedFolder));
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
    return write(stored(key));
}

WorkerFuture<bool> PreferenceStore::setBool(const QString &key, bool value)
{
    m_values.insert(stored(key), value);
    return write(stored(key));
}

WorkerFuture<bool> PreferenceStore::setInt(const QString &key, qint64 value)
{
    m_values.insert(stored(key), value);
    return write(stored(key));
}

WorkerFuture<bool> PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    m_values.insert(stored(key), QJsonArray::fromStringList(value));
    return write(stored(key));
}

WorkerFuture<bool> PreferenceStore::remove(const QString &key)
{
    m_values.remove(stored(key));
    return write(stored(key));
}

WorkerFuture<bool> PreferenceStore::write(const QString &changed)
{
    if (!m_usesFile) // in order with the writes before; told once where the folder takes no writes
        return runInBackground(writerPool(), [unsaved = m_unwritableFolder.isEmpty() ? nullptr : m_unsaved] {
            if (unsaved)
                Unsaved::report(unsaved);
            return false;
        });
    m_runOnly.remove(changed);
    QJsonObject saved = m_values;
    for (const QString &key : std::as_const(m_runOnly))
        saved.remove(key);
    QByteArray json = QJsonDocument(saved).toJson(QJsonDocument::Indented);
    // A file the next start would set aside: the value stays for this run
    // only, and the rest is written without it.
    const bool tooLarge = json.size() > kMaxFileBytes;
    if (tooLarge) {
        m_runOnly.insert(changed);
        saved.remove(changed);
        json = QJsonDocument(saved).toJson(QJsonDocument::Indented);
        if (json.size() > kMaxFileBytes) // the rest alone, as read, no longer fits
            return runInBackground(writerPool(), [unsaved = m_unsaved] {
                Unsaved::report(unsaved);
                return false;
            });
    }
    return runInBackground(writerPool(), [path = m_filePath, dataFolder = m_folders == Folders::dataFolder, json,
                                          tooLarge, warned = m_warned, unsaved = m_unsaved] {
        if (tooLarge)
            Unsaved::report(unsaved);
        const KeptFileOutcome outcome = writeFile(path, dataFolder, json, *warned);
        if (outcome == KeptFileOutcome::failed)
            Unsaved::report(unsaved);
        else if (outcome == KeptFileOutcome::written && !tooLarge)
            unsaved->told = false; // all saved: a later failure is news again
        return outcome == KeptFileOutcome::written && !tooLarge;
    });
}

} // namespace zuvo
