#include "keptfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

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

// What mkostemp puts for XXXXXX: six letters or digits.
constexpr char kTemporaryTail[] = "-XXXXXX";
constexpr size_t kTemporaryTailSize = sizeof kTemporaryTail - 1;

// The one place the new file of a kept file is named: "." + the file's name
// + "-XXXXXX" (filled in by mkostemp).
QString temporaryTemplate(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QLatin1String(kTemporaryTail);
}

// The kept file's name a temporary named so stands for, or none when `name`
// is not named as temporaryTemplate names one.
std::optional<QString> keptNameOf(const char *name)
{
    const size_t size = std::strlen(name);
    if (size < kTemporaryTailSize + 2 || name[0] != '.' || name[size - kTemporaryTailSize] != '-')
        return std::nullopt;
    for (size_t i = size - kTemporaryTailSize + 1; i < size; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    }
    return QFile::decodeName(QByteArray(name + 1, qsizetype(size - kTemporaryTailSize - 1)));
}

// A file only this app could have written (see KeptNames).
bool isOwn(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

bool isOwnFile(int dir, const char *name)
{
    struct stat info {};
    return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && isOwn(info);
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` in `dir` when it is a temporary of a kept name that no
// running write holds. The lock is taken before the name is checked again
// and held until it is gone, so a write that locks its file after this finds
// it unlinked and starts anew.
bool removeIfUnfinished(int dir, const char *name, const KeptNames &kept)
{
    const std::optional<QString> keptName = keptNameOf(name);
    struct stat seen {};
    if (!keptName || !kept(*keptName) || ::fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !isOwn(seen))
        return false;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {}, now {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened) && isOwn(now))
        removed = ::unlinkat(dir, name, 0) == 0;
    ::close(fd);
    return removed;
}

// Runs `each` on every entry of `folder` (a link there is not followed),
// with the folder's descriptor.
template<typename Each>
void forEachEntry(const QString &folder, Each each)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return;
    }
    while (const dirent *entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(::dirfd(listing), entry->d_name);
    ::closedir(listing);
}

} // namespace

int removeUnfinishedWrites(const QString &folder, const KeptNames &kept)
{
    int removed = 0;
    forEachEntry(folder, [&](int dir, const char *name) { removed += removeIfUnfinished(dir, name, kept); });
    return removed;
}

void pruneKeptFiles(const QString &folder, const KeptNames &kept, int keep, NewestBy newest)
{
    struct Kept {
        QByteArray name;
        timespec modified;
    };
    std::vector<Kept> files;
    forEachEntry(folder, [&](int dir, const char *name) {
        struct stat info {};
        if (kept(QFile::decodeName(name)) && ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && isOwn(info))
            files.push_back({name, info.st_mtim});
    });
    const size_t staying = size_t(std::max(keep, 0));
    if (files.size() <= staying)
        return;
    std::sort(files.begin(), files.end(), [newest](const Kept &a, const Kept &b) {
        if (newest == NewestBy::name)
            return a.name > b.name;
        return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.name)
               > std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.name);
    });
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    // Looked at again just before: what replaced a file since the listing
    // is not taken with it.
    for (size_t i = staying; i < files.size(); ++i)
        if (isOwnFile(dir, files[i].name.constData()))
            ::unlinkat(dir, files[i].name.constData(), 0);
    ::close(dir);
}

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
    const QFileInfo name(m_path);
    removeUnfinishedWrites(name.absolutePath(), [own = name.fileName()](const QString &kept) { return kept == own; });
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
    m_temporary = QFile::encodeName(QDir(name.absolutePath()).filePath(temporaryTemplate(name.fileName())));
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
