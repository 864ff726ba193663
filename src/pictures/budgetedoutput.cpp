#include "budgetedoutput.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zuvo {
namespace {

// Bytes reserved and allocated at a time: as many as were written so far
// within these bounds, so a small encoding holds little more than itself
// and a large one goes few times to the budget's lock.
constexpr qint64 kFirstChunk = 64 * 1024;
constexpr qint64 kLargestChunk = 1024 * 1024;

// A file with no name in the temporary folder, read and written by this
// process alone and gone with its descriptor, even after a crash. -1 with
// errno when none can be made.
int unnamedTemporaryFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    const int file = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = folder + "/.zuvo-output-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

BudgetedOutput::BudgetedOutput(ImageMemoryBudget &budget) : m_budget(budget)
{
    open(QIODevice::WriteOnly);
}

BudgetedOutput::~BudgetedOutput()
{
    giveBack();
    if (m_file >= 0)
        ::close(m_file);
}

void BudgetedOutput::giveBack()
{
    m_chunks.clear();
    if (m_reserved > 0)
        m_budget.release(std::exchange(m_reserved, 0));
}

qint64 BudgetedOutput::writeData(const char *data, qint64 length)
{
    if (m_failed)
        return -1;
    if (m_file >= 0)
        return writeToFile(data, length) ? length : fail();
    qint64 done = 0;
    while (done < length) {
        if (m_chunks.empty() || m_chunks.back().size() == m_lastChunkBytes) {
            const qint64 chunkBytes = std::clamp(m_size, kFirstChunk, kLargestChunk);
            // No waiting and no stop: a decode waiting its turn comes first,
            // and a file serves the encoder as well.
            if (m_budget.reserve(chunkBytes, std::chrono::milliseconds(0), std::stop_token()) !=
                ImageMemoryBudget::Outcome::reserved) {
                return spill() && writeToFile(data + done, length - done) ? length : fail();
            }
            m_reserved += chunkBytes;
            m_chunks.emplace_back();
            m_chunks.back().reserve(chunkBytes);
            m_lastChunkBytes = chunkBytes;
        }
        QByteArray &chunk = m_chunks.back();
        const qint64 part = std::min(length - done, m_lastChunkBytes - chunk.size());
        chunk.append(data + done, part);
        done += part;
        m_size += part;
    }
    return length;
}

qint64 BudgetedOutput::fail()
{
    // What was written is lost: nothing more is taken, and take() says so.
    m_failed = true;
    giveBack();
    if (m_file >= 0)
        ::close(std::exchange(m_file, -1));
    return -1;
}

bool BudgetedOutput::spill()
{
    m_file = unnamedTemporaryFile();
    if (m_file < 0) {
        setErrorString(QStringLiteral("no temporary file for the output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    m_size = 0;
    for (const QByteArray &chunk : m_chunks) {
        if (!writeToFile(chunk.constData(), chunk.size()))
            return false;
    }
    giveBack();
    return true;
}

bool BudgetedOutput::writeToFile(const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(m_file, data, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            setErrorString(QStringLiteral("the output could not be written to a temporary file: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC))));
            return false;
        }
        data += written;
        length -= written;
        m_size += written;
    }
    return true;
}

QByteArray BudgetedOutput::take()
{
    close();
    if (m_failed)
        throw std::runtime_error(errorString().toStdString());
    QByteArray bytes;
    if (m_file < 0) {
        bytes.reserve(m_size);
        // Each chunk goes as it is copied: the output is not held twice.
        for (QByteArray &chunk : m_chunks) {
            bytes.append(chunk);
            const qint64 held = &chunk == &m_chunks.back() ? m_reserved : std::min<qint64>(chunk.size(), m_reserved);
            m_budget.release(held);
            m_reserved -= held;
            chunk = QByteArray();
        }
        giveBack();
        m_size = 0;
        return bytes;
    }
    bytes.resize(m_size);
    qint64 done = 0;
    while (done < m_size) {
        const ssize_t read = ::pread(m_file, bytes.data() + done, size_t(m_size - done), done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw std::runtime_error("the output could not be read back from its temporary file");
        done += read;
    }
    ::close(std::exchange(m_file, -1));
    m_size = 0;
    return bytes;
}

} // namespace zuvo
