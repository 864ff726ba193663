#pragma once

#include "concurrency/workerfuture.h"

#include <QFuture>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace zuvo {

// The user's choices: one JSON file, every key behind a fixed prefix. Reads
// are answered from memory; a write changes memory at once, then writes the
// whole file anew (mode 0600, writeKeptFile) on a background writer, in
// order. A failed write keeps the new value in memory for this run and is
// told once through onUnsaved (until a write saves everything again). A
// value that would grow the file past kMaxFileBytes is kept for this run only
// and told the same way, while the rest is still written: one huge value
// never costs the others. A link, pipe or other special file at the name is
// never read, written through or replaced: the run keeps the defaults and the
// log says so once. A damaged file, or one over kMaxFileBytes (never read),
// is set aside beside itself ("<name>.damaged-<UTC time>", cut to its first
// kMaxFileBytes: a file that large is not one the store wrote, and its start
// holds what can be got back by hand); only the newest kSetAsideKept stay.
// The log says so in one line, and the run starts from the defaults.
// Interface thread.
class PreferenceStore {
public:
    static constexpr const char *kKeyPrefix = "zuvo.";
    // The file's name in the data folder (openInDataFolder).
    static constexpr char kFileName[] = "preferences.json";
    // Far above any real file (the stored signature is the largest value).
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Set-aside damaged files kept: enough to get the choices of the last
    // starts back, few enough that a file damaged at every start fills nothing.
    static constexpr int kSetAsideKept = 3;

    // Opens the store at `filePath`, in folders the caller owns; a missing or
    // unreadable file, or one of another user, is an empty store; a link or
    // special file there, one that reads and writes nothing. Never waits on
    // what stands at the name (a pipe opens at once). Never fails.
    static std::unique_ptr<PreferenceStore> open(const QString &filePath);

    // The store in `dataFolder` (the application's data folder; the folder
    // above it is the organisation's), both made private (makeDataFolder)
    // before the file is read and before each write. When a link stands at
    // either folder, this run keeps the defaults: nothing is read or written,
    // and the log says why. When a folder cannot be made private otherwise
    // (another user's, one that takes no files), the user's own file there
    // is still read (never moved) and nothing is written: the first change is
    // told through onUnsaved, and unwritableFolder() names the folder.
    // Never fails.
    static std::unique_ptr<PreferenceStore> openInDataFolder(const QString &dataFolder);

    // openInDataFolder on the user's data folder (named after the maker and
    // product); refused while the organisation is unnamed.
    static std::unique_ptr<PreferenceStore> openDefault();

    // Blocks until every write made so far is on disk: nothing set just
    // before quitting is lost.
    static void waitForWrites();
    ~PreferenceStore();

    // Called on the interface thread when changes could not be saved: a
    // write failed (a full disk, a folder that takes no file), a value was
    // too large for the file, or the data folder cannot be written at all
    // (unwritableFolder). Once, until a write saves everything again.
    void setOnUnsaved(std::function<void()> tell);

    bool contains(const QString &key) const;
    QString getString(const QString &key, const QString &fallback = {}) const;
    bool getBool(const QString &key, bool fallback = false) const;
    qint64 getInt(const QString &key, qint64 fallback = 0) const;
    QStringList getStringList(const QString &key) const;

    // Each answers whether the file was written with the change; never when
    // it would grow past kMaxFileBytes (the other values are still written).
    WorkerFuture<bool> setString(const QString &key, const QString &value);
    WorkerFuture<bool> setBool(const QString &key, bool value);
    WorkerFuture<bool> setInt(const QString &key, qint64 value);
    WorkerFuture<bool> setStringList(const QString &key, const QStringList &value);
    WorkerFuture<bool> remove(const QString &key);

    const QString &filePath() const { return m_filePath; }
    // False when the store writes nothing: its folders were refused, or
    // something other than a file stands at its name.
    bool usesFile() const { return m_usesFile; }
    // The folder that kept the store from writing (see openInDataFolder), or
    // empty.
    const QString &unwritableFolder() const { return m_unwritableFolder; }

private:
    enum class Folders { callers, dataFolder };
    PreferenceStore(QString filePath, Folders folders, bool usesFile, QJsonObject values,
                    QString unwritableFolder = {});
    static std::unique_ptr<PreferenceStore> opened(const QString &filePath, Folders folders);
    static std::unique_ptr<PreferenceStore> refused(const QString &filePath, const QString &why);
    WorkerFuture<bool> write(const QString &changed);

    struct Unsaved; // who hears of changes not saved, shared with the writes
    QString m_filePath;
    Folders m_folders;
    bool m_usesFile;
    QJsonObject m_values; // keys with the prefix, as in the file
    QString m_unwritableFolder;
    QSet<QString> m_runOnly; // stored keys too large for the file: this run only
    std::shared_ptr<std::atomic_bool> m_warned; // a link planted since the start was told
    std::shared_ptr<Unsaved> m_unsaved;
};

} // namespace zuvo
