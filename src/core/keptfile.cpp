#include "keptfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {
namespace {

Q_LOGGING_CATEGORY(lcKeptFiles, "zuvo.files", QtWarningMsg)

// What stands at the name, seen without following a link; null when it is
// nothing or a file.
const char *otherAt(const QByteArray &name)
{
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    if (S_ISLNK(info.st_mode))
        return "a link";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a pipe";
    return "a special file";
}

std::atomic<FolderSync> g_folderSync{::fsync};

// "." + a name + "-" + the six letters or digits mkostemp puts for XXXXXX.
bool isTemporaryName(const char *name)
{
    const size_t size = std::strlen(name);
    if (size < 9 || name[0] != '.' || name[size - 7] != '-')
        return false;
    for (size_t i = size - 6; i < size; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` in `dir` when it is a temporary no running write holds. The
// lock is taken before the name is checked again and held until it is gone,
// so a write that locks its file after this finds it unlinked and starts anew.
bool removeIfUnfinished(int dir, const char *name)
{
    struct stat seen {};
    if (!isTemporaryName(name) || ::fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)
        || seen.st_uid != ::geteuid())
        return false;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {}, now {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened))
        removed = ::unlinkat(dir, name, 0) == 0;
    ::close(fd);
    return removed;
}

// `dir` is closed here. Below: folders of this user, `depth` levels down.
int removeUnfinishedIn(int dir, int depth)
{
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (removeIfUnfinished(::dirfd(listing), name)) {
            ++removed;
            continue;
        }
        if (depth <= 0 || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
            continue;
        const int below = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (below < 0)
            continue;
        if (::fstat(below, &info) == 0 && info.st_uid == ::geteuid())
            removed += removeUnfinishedIn(below, depth - 1);
        else
            ::close(below);
    }
    ::closedir(listing);
    return removed;
}

int removeUnfinished(const QString &folder, int depth)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return dir < 0 ? 0 : removeUnfinishedIn(dir, depth);
}

} // namespace

int removeUnfinishedWrites(const QString &folder) { return removeUnfinished(folder, 0); }

// The app's folders are a few levels deep; the bound keeps a link loop or a
// deep tree planted there from holding the start.
int removeUnfinishedWritesBelow(const QString &root) { return removeUnfinished(root, 8); }

FolderSync setFolderSync(FolderSync sync) { return g_folderSync.exchange(sync ? sync : ::fsync); }

KeptFile::KeptFile(QString path, std::atomic_bool *told) : m_path(std::move(path)), m_told(told) {}

KeptFile::~KeptFile() { discard(); }

bool KeptFile::checkName()
{
    const char *other = otherAt(QFile::encodeName(m_path));
    if (!other)
        return true;
    m_leftAlone = true;
    m_error = EEXIST;
    if (!m_told || !m_told->exchange(true))
        qCWarning(lcKeptFiles).noquote() << "Not written:" << m_path << "is" << other << "(left alone)";
    return false;
}

bool KeptFile::fail(int error)
{
    m_error = error;
    discard();
    return false;
}

bool KeptFile::open()
{
    discard();
    m_leftAlone = false;
    if (!checkName())
        return false;
    removeUnfinishedWrites(QFileInfo(m_path).absolutePath());
    // Unlinked by a sweep before the lock was ours: once more, with a new name.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (!makeTemporary() || !m_temporary.isEmpty())
            return m_fd >= 0;
    return fail(EAGAIN);
}

// False on failure; true with no temporary when a sweep took it first.
bool KeptFile::makeTemporary()
{
    const QFileInfo name(m_path);
    m_temporary = QFile::encodeName(QDir(name.absolutePath()).filePath(QLatin1Char('.') + name.fileName()
                                                                       + QStringLiteral("-XXXXXX")));
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(errno);
    }
    // Held until the rename or the removal: a sweep leaves a locked file
    // alone. Where the folder takes no locks, no sweep removes anything.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return fail(errno);
    if (info.st_nlink == 0) {
        ::close(m_fd);
        m_fd = -1;
        m_temporary.clear();
        return true;
    }
    // mkostemp's mode passes through the umask.
    return ::fchmod(m_fd, S_IRUSR | S_IWUSR) == 0 || fail(errno);
}

bool KeptFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0)
        return false;
    for (qsizetype at = 0; at < size;) {
        const ssize_t n = ::write(m_fd, data + at, size_t(size - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        at += n;
    }
    return true;
}

KeptFileOutcome KeptFile::commit()
{
    if (m_fd < 0)
        return m_leftAlone ? KeptFileOutcome::leftAlone : KeptFileOutcome::failed;
    if (::fsync(m_fd) != 0) {
        fail(errno);
        return KeptFileOutcome::failed;
    }
    // The lock outlives the close (a network file system reports a failed
    // write there) until the rename, on a second descriptor of the file.
    m_lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 || m_lock < 0) {
        fail(closed != 0 ? errno : EMFILE);
        return KeptFileOutcome::failed;
    }
    // Planted since the open: left alone too.
    if (!checkName()) {
        discard();
        return KeptFileOutcome::leftAlone;
    }
    // A rename replaces what stands at the name and never writes through it.
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        fail(errno);
        return KeptFileOutcome::failed;
    }
    m_temporary.clear();
    discard();
    // The rename lasts only once the folder is on disk too. A folder that
    // cannot be synced at all (EINVAL: some network and FUSE file systems)
    // has nothing more to give; any other error fails the write.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        m_error = errno;
        return KeptFileOutcome::failed;
    }
    const int synced = g_folderSync.load()(dir);
    const int syncError = errno;
    ::close(dir);
    if (synced != 0 && syncError != EINVAL) {
        m_error = syncError;
        return KeptFileOutcome::failed;
    }
    return KeptFileOutcome::written;
}

void KeptFile::discard()
{
    // Removed before the lock goes, so a sweep never sees it unlocked.
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
    for (int *fd : {&m_fd, &m_lock}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

QString KeptFile::errorString() const
{
    if (m_leftAlone)
        return m_path + QStringLiteral(" is not a file (left alone)");
    return QString::fromLocal8Bit(::strerror(m_error));
}

KeptFileOutcome writeKeptFile(const QString &path, const QByteArray &bytes, std::atomic_bool *told)
{
    KeptFile file(path, told);
    if (file.open())
        file.write(bytes); // a failed write leaves nothing to commit
    return file.commit();
}

} // namespace zuvo
