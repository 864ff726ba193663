/*
 * Writes and reads ZIP archives in memory through libzip. writeZip builds an archive in a growable
 * buffer source, adds each entry straight from the caller's bytes, and reads the finished archive
 * back out of that source after zip_close. ZipReader opens an archive over its own copy of the
 * input bytes and records the entry names once. It then inflates entries on demand, counting each
 * inflated byte against a per-part cap and a per-reader cap. Text entries go through
 * decodeStrictUtf8, which rejects a malformed sequence instead of replacing it.
 */
#include "officepackage.h"

#include <zip.h>

#include <QStringDecoder>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace zuvo {
namespace {

constexpr zip_uint32_t kDeflateLevel = 4;

// Puts the step that failed before libzip's message, as in "cannot read the archive: " followed by
// libzip's text.
std::runtime_error zipError(const char *what, zip_error_t *error)
{
    return std::runtime_error(std::string(what) + ": " + zip_error_strerror(error));
}

// Lets a unique_ptr free a source that no archive has taken over yet; once an archive owns it, the
// pointer must be released or hold an extra reference.
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

struct FileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The archive that libzip built in `source` (kept alive by zip_source_keep).
QByteArray bytesOf(zip_source_t *source)
{
    zip_stat_t stat;
    // The source is reopened for reading and its stated size is read in one call; a read that
    // returns a different count throws.
    if (zip_source_open(source) < 0)
        throw zipError("cannot reopen the new archive", zip_source_error(source));
    QByteArray out;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        out.resize(qsizetype(stat.size));
    const zip_int64_t n = out.isEmpty() ? 0 : zip_source_read(source, out.data(), zip_uint64_t(out.size()));
    // Closed before the count is checked, so a short read still leaves the source closed.
    zip_source_close(source);
    if (n != out.size())
        throw std::runtime_error("cannot read the new archive");
    return out;
}

} // namespace

QByteArray writeZip(const QList<ZipEntry> &entries, const QDateTime &modified)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable buffer; zip_close writes the whole archive into it.
    SourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        throw zipError("cannot create an archive buffer", &error);
    // If opening fails, `target` still owns the source and frees it as the exception unwinds.
    zip_t *archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        throw zipError("cannot create an archive", &error);
    // The archive takes over the source; one more reference keeps its bytes
    // readable after zip_close().
    zip_source_keep(target.get());
    // Every entry gets the same modification time, `modified` cut to whole seconds.
    const time_t mtime = time_t(modified.toSecsSinceEpoch());
    for (const ZipEntry &entry : entries) {
        // libzip reads the data at zip_close(); `entries` outlives that.
        zip_source_t *data = zip_source_buffer(archive, entry.data.constData(),
                                               zip_uint64_t(entry.data.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        // A null source skips zip_file_add and takes the same error path as a failed add.
        const zip_int64_t index = data ? zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // Only a source that zip_file_add refused is still the caller's to free; an added one
            // belongs to the archive.
            if (data)
                zip_source_free(data);
            const std::string message = zip_strerror(archive);
            // zip_discard drops the archive and its reference to `target`; the reference from
            // zip_source_keep is freed by `target` during unwinding.
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name.toStdString() + ": " + message);
        }
        // libzip's default is level 9: on a text export's sheet it took four
        // times as long as level 4 for 3 % less size.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
        // Unix mode bits sit in the upper 16 bits of the external attributes: S_IFREG | 0644 marks
        // a regular file, writable by its owner and readable by all.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | 0644) << 16);
        zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0);
    }
    // zip_close compresses and writes every entry into `target`; when it fails the archive is
    // still allocated and must be discarded.
    if (zip_close(archive) < 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write the archive: " + message);
    }
    // After zip_close only the kept reference remains, and `target` frees it when the function
    // returns.
    return bytesOf(target.get());
}

// The buffer source below does not take ownership, so it reads from m_bytes, which lives as long
// as the reader.
ZipReader::ZipReader(const QByteArray &bytes) : m_bytes(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr source(zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error));
    if (!source)
        throw zipError("cannot read the archive", &error);
    // On failure the source is still held by `source` and freed as the exception unwinds.
    m_archive = zip_open_from_source(source.get(), ZIP_RDONLY, &error);
    if (!m_archive)
        throw zipError("not a readable archive", &error);
    source.release(); // the archive owns it now
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    // A negative count is libzip's error return. The archive is discarded here because a throwing
    // constructor never runs the destructor.
    if (count < 0 || count > kMaxEntries) {
        zip_discard(m_archive);
        throw std::runtime_error("too many archive entries");
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_archive, zip_uint64_t(i), 0);
        // A name libzip cannot give becomes an empty string, so positions in m_names stay equal to
        // archive indices.
        m_names.append(name ? QString::fromUtf8(name) : QString());
    }
}

// Runs before the members are destroyed, so the archive is gone before m_bytes, which it reads
// from, is released.
ZipReader::~ZipReader() { zip_discard(m_archive); }

std::optional<qint64> ZipReader::find(const QString &name) const
{
    // With duplicate names the lowest index wins.
    const qsizetype i = m_names.indexOf(name);
    return i < 0 ? std::nullopt : std::optional<qint64>(i);
}

QByteArray ZipReader::read(qint64 index)
{
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(m_archive, zip_uint64_t(index), 0));
    if (!file)
        throw std::runtime_error("cannot open an archive entry: " + std::string(zip_strerror(m_archive)));
    // The declared size may lie: read in pieces and stop at the cap.
    QByteArray out;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw std::runtime_error("damaged archive entry: "
                                     + std::string(zip_error_strerror(zip_file_get_error(file.get()))));
        if (n == 0)
            break;
        // Counted before the check, so the bytes of an entry that then hits a cap still count
        // toward this reader. Example: 40 MiB parts each pass the 64 MiB part cap, but a seventh
        // one brings the total to 280 MiB and throws.
        m_totalRead += n;
        if (out.size() + n > kMaxPartBytes || m_totalRead > kMaxTotalBytes)
            throw std::runtime_error("archive entry too large");
        out.append(buffer, qsizetype(n));
    }
    return out;
}

QString ZipReader::readText(qint64 index) { return decodeStrictUtf8(read(index)); }

QString decodeStrictUtf8(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end is an error, not pending input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw std::runtime_error("not valid UTF-8");
    return text;
}

} // namespace zuvo
