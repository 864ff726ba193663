#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace zuvo {

// How a write of a kept file ended.
enum class KeptFileOutcome {
    written,
    leftAlone, // a link, pipe, folder or other non-file stands at the name
    failed,
};

// The one way the app writes a file it keeps for itself (the preference
// file, the recent copies, share copies, the downloaded update): the bytes go
// to a new file (0600) in the name's folder, flushed to disk, then renamed
// over the name. A reader never sees half a file, and nothing is ever written
// through what stands at the name: a link, pipe, folder or other non-file
// there is left alone and the write fails, told in one log line (once per
// `told` flag, when given). The name is looked at when the file is opened
// and again just before the rename; one planted in between those two looks
// is replaced by the rename, its target untouched. The write fails when the
// folder cannot be synced after the rename: the file may then not outlive a
// crash. The new file is locked while the write runs, so what a write that
// never finished left ("." + name + "-" + six letters or digits, unlocked)
// can be told from one still running; opening a write removes those its
// name left (removeUnfinishedWrites). The folder must exist. Never throws; any
// thread; one object per thread.
class KeptFile {
public:
    explicit KeptFile(QString path, std::atomic_bool *told = nullptr);
    ~KeptFile(); // an unfinished file is removed
    KeptFile(const KeptFile &) = delete;
    KeptFile &operator=(const KeptFile &) = delete;

    // Makes the new file beside the name; false when something other than a
    // file stands at the name, or the folder takes no new file.
    bool open();
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs the new file and renames it over the name; on any failure the
    // new file is removed and the name keeps what it had.
    KeptFileOutcome commit();
    // Removes the new file; the name keeps what it had.
    void discard();

    const QString &path() const { return m_path; }
    // Why the last step failed, for the log.
    QString errorString() const;

private:
    bool checkName(); // false: something other than a file stands at the name, told
    bool fail(int error);
    bool makeTemporary();

    QString m_path;
    std::atomic_bool *m_told;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_lock = -1; // holds the lock from the close to the rename
    int m_error = 0;
    bool m_leftAlone = false;
};

// The whole file at once, as KeptFile writes it.
KeptFileOutcome writeKeptFile(const QString &path, const QByteArray &bytes, std::atomic_bool *told = nullptr);

// Answers whether `name` is one the app gives a file it keeps in a folder;
// the owner of each kind of kept file answers for its own names. The
// clean-up and the prunes below take only files named so, and of those only
// the app's own: seen without following a link, a regular file of this user
// with no other name. A link, a pipe, a folder, another user's file or a hard
// link to a file elsewhere is never removed, whatever its name.
using KeptNames = std::function<bool(const QString &name)>;

// Removes from `folder` what writes that never finished left (a killed
// process): own files named as KeptFile names the new file of a name `kept`
// accepts, locked by no running write. A folder that is a link is left
// alone. Returns how many were removed. Never throws; any thread.
int removeUnfinishedWrites(const QString &folder, const KeptNames &kept);

// How a prune tells the newest files: by modification time, or by name
// where the name holds the time (higher is newer).
enum class NewestBy { time, name };

// Removes all but the `keep` newest of the own files in `folder` named as
// `kept` accepts; nothing else there is removed or counted. Never throws;
// any thread.
void pruneKeptFiles(const QString &folder, const KeptNames &kept, int keep, NewestBy newest = NewestBy::time);

// The folder sync that ends a commit (fsync on a descriptor of the folder);
// tests put a failing one in its place. Returns the one it replaces.
using FolderSync = int (*)(int fd);
FolderSync setFolderSync(FolderSync sync);

} // namespace zuvo
