#pragma once

#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace zuvo {

// Byte copies of recently opened files, so an entry of the recent-files list
// still opens when its path can no longer be read. One copy per path in the
// folder "recent_cache" of the application-support folder (0700, copies
// 0600); the 25 newest by modification time stay. Only copies the cache wrote
// count or are pruned: whatever else stands there stays. Never throws.
class RecentCache {
public:
    static constexpr qint64 kMaxFileBytes = 83'886'080; // 80 MiB; larger files are not copied
    static constexpr int kKeptFiles = 25;

    // `supportFolder` answers the application-support folder, or none. The
    // folder above it is the organisation's, made private like it.
    explicit RecentCache(std::function<std::optional<QString>()> supportFolder = defaultSupportFolder);

    // The application's data folder; none while the organisation is unnamed.
    static std::optional<QString> defaultSupportFolder();

    // SHA-1, in lower-case hex, of one byte per UTF-16 code unit of `path`
    // (its low 8 bits), then ".pdf". Other features find the copy by it.
    static QString cacheFileName(const QString &path);
    // Whether `name` is one cacheFileName gives: what the prune may take.
    static bool isCacheFileName(const QString &name);
    // The cache folder's name in the application-support folder.
    static constexpr char kFolderName[] = "recent_cache";

    // The cache folder, created with its parents; none when that fails.
    std::optional<QString> folder() const;

    // Copies the file at `path` (atomically, so a reader never sees half a
    // copy), then prunes. Any failure just ends it. Runs on a worker.
    WorkerFuture<void> store(const QString &path) const;
    void storeNow(const QString &path) const; // the same, on this thread

    // The copy of `path`, or none.
    std::optional<QByteArray> read(const QString &path) const;

    // Deletes the copy of `path`, if any: a file deleted by the user must
    // not live on here. Returns false only when a copy stays behind.
    bool remove(const QString &path) const;

private:
    std::function<std::optional<QString>()> m_supportFolder;
};

} // namespace zuvo
