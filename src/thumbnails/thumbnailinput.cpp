#include "thumbnailinput.h"

#include "pdfthumbnail.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::thumbnails {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void failWithErrno(const char *what, int error = errno)
{
    throw ThumbnailError(std::string(what) + ": " + std::strerror(error));
}

} // namespace

QByteArray readThumbnailInput(const QString &path, qint64 maxBytes)
{
    // Non-blocking open: opening a FIFO for reading would otherwise wait for
    // a writer forever. The type is checked on the open file, not the path,
    // so nothing can be swapped in between.
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        failWithErrno("cannot open the file");
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        failWithErrno("cannot read the file");
    if (!S_ISREG(info.st_mode))
        throw ThumbnailError("not a regular file");
    if (info.st_size == 0)
        throw ThumbnailError("the file is empty");
    if (info.st_size > maxBytes)
        throw ThumbnailError("the file is too large");

    QByteArray bytes;
    try {
        constexpr qsizetype kChunk = 64 * 1024;
        // Room for the last, short read too: no copy of a large file.
        bytes.reserve(qsizetype(info.st_size) + kChunk);
        for (;;) {
            const qsizetype used = bytes.size();
            bytes.resize(used + kChunk);
            const ssize_t got = ::read(file.get(), bytes.data() + used, size_t(kChunk));
            const int readError = got < 0 ? errno : 0;
            bytes.resize(used + std::max<ssize_t>(got, 0));
            if (readError == EINTR)
                continue;
            if (got < 0)
                failWithErrno("cannot read the file", readError);
            if (bytes.size() > maxBytes)
                throw ThumbnailError("the file is too large"); // it grew while being read
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc &) {
        throw ThumbnailError("out of memory");
    }
    if (bytes.isEmpty())
        throw ThumbnailError("the file is empty");
    return bytes;
}

} // namespace zuvo::thumbnails
