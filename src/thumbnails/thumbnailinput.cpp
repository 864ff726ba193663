#include "thumbnailinput.h"

#include "pdfthumbnail.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zuvo::thumbnails {
namespace {

[[noreturn]] void failWithErrno(const char *what, int error = errno)
{
    throw ThumbnailError(std::string(what) + ": " + std::strerror(error));
}

// The size of the open file `fd`, when it may be read: regular, not empty,
// at most `maxBytes`.
qint64 checkedSize(int fd, qint64 maxBytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        failWithErrno("cannot read the file");
    if (!S_ISREG(info.st_mode))
        throw ThumbnailError("not a regular file");
    if (info.st_size == 0)
        throw ThumbnailError("the file is empty");
    if (info.st_size > maxBytes)
        throw ThumbnailError("the file is too large");
    return qint64(info.st_size);
}

} // namespace

ThumbnailInput::ThumbnailInput(const QString &path, qint64 maxBytes)
{
    // Non-blocking open: opening a FIFO for reading would otherwise wait for
    // a writer forever. The type is checked on the open file, not the path,
    // so nothing can be swapped in between.
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        failWithErrno("cannot open the file");
    try {
        m_size = checkedSize(m_fd, maxBytes);
    } catch (...) {
        ::close(m_fd); // no destructor runs for a constructor that throws
        throw;
    }
}

ThumbnailInput::ThumbnailInput(ThumbnailInput &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(std::exchange(other.m_size, 0))
{
}

ThumbnailInput &ThumbnailInput::operator=(ThumbnailInput &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

ThumbnailInput::~ThumbnailInput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace zuvo::thumbnails
