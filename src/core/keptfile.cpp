#include "keptfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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

} // namespace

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
    m_temporary = QFile::encodeName(QDir(name.absolutePath()).filePath(QLatin1Char('.') + name.fileName()
                                                                       + QStringLiteral("-XXXXXX")));
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(errno);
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
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        fail(errno);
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
    // The rename itself lasts once the folder is on disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return KeptFileOutcome::written;
}

void KeptFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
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
