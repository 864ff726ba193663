#include "recentcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include "core/keptfile.h"
#include "core/privatefolder.h"
#include "concurrency/workerpool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {

RecentCache::RecentCache(std::function<std::optional<QString>()> supportFolder)
    : m_supportFolder(std::move(supportFolder))
{
}

std::optional<QString> RecentCache::defaultSupportFolder() { return appDataFolder(); }

QString RecentCache::cacheFileName(const QString &path)
{
    QByteArray bytes(path.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < path.size(); ++i)
        bytes[i] = char(path.at(i).unicode() & 0xFF);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())
           + QStringLiteral(".pdf");
}

bool RecentCache::isCacheFileName(const QString &name)
{
    static const QRegularExpression named(QStringLiteral("^[0-9a-f]{40}\\.pdf$"));
    return named.match(name).hasMatch();
}

std::optional<QString> RecentCache::folder() const
{
    const std::optional<QString> support = m_supportFolder ? m_supportFolder() : std::nullopt;
    if (!support)
        return std::nullopt;
    const QString folder = QDir(*support).filePath(QLatin1String(kFolderName));
    // The copies are the user's documents: only the user may list or read
    // them, whatever the originals' modes (set each time, for older folders).
    // A link already at the cache is removed, never followed.
    if (!makeDataFolder(*support) || !makePrivateFolder(folder, LinkAtFolder::replace))
        return std::nullopt;
    return folder;
}

WorkerFuture<void> RecentCache::store(const QString &path) const
{
    return runInBackground(WorkerPool::jobs(), [cache = *this, path] { cache.storeNow(path); });
}

void RecentCache::storeNow(const QString &path) const
{
    const std::optional<QString> dir = folder();
    if (!dir)
        return;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxFileBytes)
        return;
    // A new file each time, renamed over the name (never written through
    // what stands there): its modification time is the copy's time, which
    // the prune orders by.
    KeptFile copy(QDir(*dir).filePath(cacheFileName(path)));
    if (!copy.open())
        return;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty())
        if (!copy.write(chunk))
            return; // the unfinished copy is discarded
    if (source.error() != QFileDevice::NoError || copy.commit() != KeptFileOutcome::written)
        return;

    pruneKeptFiles(*dir, isCacheFileName, kKeptFiles);
}

std::optional<QByteArray> RecentCache::read(const QString &path) const
{
    const std::optional<QString> dir = folder();
    if (!dir)
        return std::nullopt;
    // Only a file of its own is a copy: a link is not followed, and a pipe
    // neither holds the reader nor counts.
    const int fd = ::open(QFile::encodeName(QDir(*dir).filePath(cacheFileName(path))).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    QFile copy;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !copy.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = copy.readAll();
    if (copy.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool RecentCache::remove(const QString &path) const
{
    const std::optional<QString> support = m_supportFolder ? m_supportFolder() : std::nullopt;
    if (!support)
        return true;
    const QString copy = QDir(*support).filePath(QLatin1String(kFolderName) + u'/' + cacheFileName(path));
    return !QFileInfo::exists(copy) || QFile::remove(copy);
}

} // namespace zuvo
