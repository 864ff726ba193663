#include "privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {
namespace {

constexpr mode_t kPrivate = S_IRWXU;

// Sets 0700 on the folder at `path` if it is a real folder of ours; a link
// there fails to open, so nothing is changed through it.
bool protect(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid()
                    && ((info.st_mode & 07777) == kPrivate || ::fchmod(fd, kPrivate) == 0);
    ::close(fd);
    return ok;
}

// mkdir's mode passes through the umask: a umask of 0277 would leave 0500,
// so the mode is set again on what was made.
bool makeOne(const QByteArray &path)
{
    if (::mkdir(path.constData(), kPrivate) == 0)
        return protect(path);
    return errno == EEXIST;
}

} // namespace

bool makeFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    qsizetype from = 1;
    while (from <= absolute.size()) {
        qsizetype slash = absolute.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            slash = absolute.size();
        if (!makeOne(QFile::encodeName(absolute.left(slash))))
            return false;
        from = slash + 1;
    }
    struct stat info {};
    return ::stat(QFile::encodeName(absolute).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makePrivateFolder(const QString &path, LinkAtFolder onLink)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (!makeFolders(absolute.section(QLatin1Char('/'), 0, -2, QString::SectionSkipEmpty).prepend(QLatin1Char('/'))))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (onLink == LinkAtFolder::refuse || ::unlink(name.constData()) != 0)
            return false;
    }
    if (::mkdir(name.constData(), kPrivate) != 0 && errno != EEXIST)
        return false;
    // A link planted again since the check fails here: O_NOFOLLOW.
    return protect(name);
}

std::optional<QString> appDataFolder()
{
    if (QCoreApplication::organizationName().isEmpty())
        return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

bool makeDataFolder(const QString &folder, QString *refused)
{
    // A link at either may be the user's own (or another user's, planted
    // while an older run under umask 000 left the folders open): refused,
    // never followed or removed.
    const QString data = QDir::cleanPath(QDir(folder).absolutePath());
    for (const QString &one : {QFileInfo(data).absolutePath(), data}) {
        if (!makePrivateFolder(one, LinkAtFolder::refuse)) {
            if (refused)
                *refused = one;
            return false;
        }
    }
    return true;
}

} // namespace zuvo
