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

enum class Mode { keep, makePrivate };

// Whether `path` is a real folder of ours, set to 0700 when `mode` asks; a
// link there fails to open, so nothing is changed through it. A sticky
// folder is shared by nature (the temporary folder): never ours to close.
bool protect(const QByteArray &path, Mode mode = Mode::makePrivate)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid()
                    && (mode == Mode::keep
                        || (!(info.st_mode & S_ISVTX)
                            && ((info.st_mode & 07777) == kPrivate || ::fchmod(fd, kPrivate) == 0)));
    ::close(fd);
    return ok;
}

bool isLink(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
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
    const QString organisation = QFileInfo(data).absolutePath();
    const auto fails = [refused](const QString &one) {
        if (refused)
            *refused = one;
        return false;
    };
    if (QFileInfo(organisation).fileName() == QLatin1String(kOrganisationName)) {
        if (!makePrivateFolder(organisation, LinkAtFolder::refuse))
            return fails(organisation);
    } else if (isLink(QFile::encodeName(organisation)) || !makeFolders(organisation)) {
        return fails(organisation);
    }
    if (QFileInfo(data).fileName() == QLatin1String(kApplicationName))
        return makePrivateFolder(data, LinkAtFolder::refuse) || fails(data);
    const QByteArray name = QFile::encodeName(data);
    if (isLink(name) || !makeFolders(data) || !protect(name, Mode::keep))
        return fails(data);
    return true;
}

} // namespace zuvo
