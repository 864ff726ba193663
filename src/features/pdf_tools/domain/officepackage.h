#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct zip;

namespace zuvo {

// One file of an Office package: its name in the archive and its bytes.
struct ZipEntry {
    QString name;
    QByteArray data;
};

// A ZIP archive of `entries` in their order: deflated, UTF-8 names, Unix
// mode 0644, `modified` as every entry's time. Throws std::runtime_error
// when the ZIP library fails.
QByteArray writeZip(const QList<ZipEntry> &entries, const QDateTime &modified);

// A ZIP archive opened from bytes for reading untrusted packages. Every
// failure, a damaged archive or a cap overrun, throws std::runtime_error:
// over kMaxEntries entries, a part that inflates beyond kMaxPartBytes, or
// more than kMaxTotalBytes inflated from one archive.
class ZipReader {
public:
    static constexpr qint64 kMaxEntries = 10000;
    static constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 256 * 1024 * 1024;

    explicit ZipReader(const QByteArray &bytes);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Entry names in archive order.
    const QStringList &names() const { return m_names; }
    // The first entry of exactly that name.
    std::optional<qint64> find(const QString &name) const;
    // The inflated bytes of entry `index`, checked against its CRC.
    QByteArray read(qint64 index);
    // The entry's bytes decoded as strict UTF-8 (a byte-order mark is
    // skipped); throws std::runtime_error for any malformed sequence.
    QString readText(qint64 index);

private:
    QByteArray m_bytes; // the archive reads from these
    zip *m_archive = nullptr;
    QStringList m_names;
    qint64 m_totalRead = 0;
};

// `bytes` as strict UTF-8; throws std::runtime_error for malformed input.
QString decodeStrictUtf8(const QByteArray &bytes);

} // namespace zuvo
