#pragma once

#include "concurrency/workerfuture.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>

namespace zuvo {

// The user's choices: one JSON file, every key behind a fixed prefix. Reads
// are answered from memory; a write changes memory at once, then writes the
// whole file anew (mode 0600, writeKeptFile) on a background writer, in
// order. A failed write keeps the new value in memory for this run. A link,
// pipe or other special file at the name is never read, written through or
// replaced: the run keeps the defaults and the log says so once. A damaged
// file, or one over kMaxFileBytes (never read), is set aside beside itself
// ("<name>.damaged-<UTC time>"), the log says so in one line, and the run
// starts from the defaults. Interface thread.
class PreferenceStore {
public:
    static constexpr const char *kKeyPrefix = "zuvo.";
    // Far above any real file (the stored signature is the largest value).
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Opens the store at `filePath`, in folders the caller owns; a missing or
    // unreadable file, or one of another user, is an empty store; a link or
    // special file there, one that reads and writes nothing. Never waits on
    // what stands at the name (a pipe opens at once). Never fails.
    static std::unique_ptr<PreferenceStore> open(const QString &filePath);

    // The store in `dataFolder` (the application's data folder; the folder
    // above it is the organisation's), both made private (makeDataFolder)
    // before the file is read and before each write. When that is refused, a
    // link at either folder say, this run keeps the defaults: nothing is read
    // or written, and the log says why. Never fails.
    static std::unique_ptr<PreferenceStore> openInDataFolder(const QString &dataFolder);

    // openInDataFolder on the user's data folder (named after the maker and
    // product); refused while the organisation is unnamed.
    static std::unique_ptr<PreferenceStore> openDefault();

    // Blocks until every write made so far is on disk: nothing set just
    // before quitting is lost.
    static void waitForWrites();
    ~PreferenceStore() { waitForWrites(); }

    bool contains(const QString &key) const;
    QString getString(const QString &key, const QString &fallback = {}) const;
    bool getBool(const QString &key, bool fallback = false) const;
    qint64 getInt(const QString &key, qint64 fallback = 0) const;
    QStringList getStringList(const QString &key) const;

    // Each answers whether the file was written; never when it would grow
    // past kMaxFileBytes.
    WorkerFuture<bool> setString(const QString &key, const QString &value);
    WorkerFuture<bool> setBool(const QString &key, bool value);
    WorkerFuture<bool> setInt(const QString &key, qint64 value);
    WorkerFuture<bool> setStringList(const QString &key, const QStringList &value);
    WorkerFuture<bool> remove(const QString &key);

    const QString &filePath() const { return m_filePath; }
    // False when the store's folders were refused, or something other than a
    // file stands at its name: it reads and writes nothing.
    bool usesFile() const { return m_usesFile; }

private:
    enum class Folders { callers, dataFolder };
    PreferenceStore(QString filePath, Folders folders, bool usesFile, QJsonObject values);
    static std::unique_ptr<PreferenceStore> opened(const QString &filePath, Folders folders);
    static std::unique_ptr<PreferenceStore> refused(const QString &filePath, const QString &why);
    WorkerFuture<bool> write();

    QString m_filePath;
    Folders m_folders;
    bool m_usesFile;
    QJsonObject m_values; // keys with the prefix, as in the file
    std::shared_ptr<std::atomic_bool> m_warned; // a link planted since the start was told
};

} // namespace zuvo
