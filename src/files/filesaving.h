#pragma once

#include "filedialogservice.h"
#include "concurrency/workerfuture.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zuvo {

class AppLocalizations;

// One output to save: a file name with its extension (no folder) and the
// bytes, which stay the producer's.
struct NamedBytes {
    QString name;
    QByteArray bytes;
};

// One output already written to a file (a private folder of the screen's):
// `name` is what it is saved as, `path` where it is now.
struct NamedFile {
    QString name;
    QString path;
};

// What saveFiles wrote: 0 files when nothing was (no input, or cancelled), and
// the last component of the folder written to, when there is one.
struct SaveOutcome {
    int count = 0;
    std::optional<QString> folderName;
};

// A write failed, or the existence of a file could not be tested.
class FileSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write failed because the folder to write into does not exist.
class MissingFolderError : public FileSaveError {
public:
    explicit MissingFolderError(const QString &folder)
        : FileSaveError(("No such folder: " + folder).toStdString()), m_folder(folder)
    {
    }
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};

// Whether `name` can name a file inside a folder on this system: not empty,
// not "." or "..", no "/" and no NUL.
bool isValidFileName(const QString &name);

// `name`, or "stem (n).ext" with the first n from 1 under which nothing
// exists in `folder` (any entry counts, a dangling link too). Throws
// FileSaveError "Cannot check existence of file" when the test itself fails.
QString uniqueFileName(const QString &folder, const QString &name);

// Writes `bytes` to `path` atomically: the old file stays intact when any
// step fails. Throws MissingFolderError when the folder of `path` is not
// there, else FileSaveError.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Saves the outputs: one through the Save-as dialog, several into a picked
// folder under unique names, written one after another. The future fails
// with std::invalid_argument for a name isValidFileName refuses (before any
// dialog opens) and with FileSaveError for a failed write; files written
// before it stay. The dialogs hear savedInto once every file is written, so
// a failed write is not where the next dialog starts. Call on the interface
// thread; the result may arrive on a worker, so continue with a context
// object.
WorkerFuture<SaveOutcome> saveFiles(FileDialogService &dialogs, QList<NamedBytes> files);
WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files); // through the installed dialogs

// The same for outputs written to files: each is copied a block at a time
// when its turn comes (atomically, as writeFileAtomically), so no output is
// held whole in memory. A file that cannot be read
// fails the save with FileSaveError.
WorkerFuture<SaveOutcome> saveStoredFiles(FileDialogService &dialogs, QList<NamedFile> files);
WorkerFuture<SaveOutcome> saveStoredFiles(QList<NamedFile> files);

// The notice for a failed save: the missing folder by its path, else the
// folder permissions.
QString saveFailureMessage(const AppLocalizations &messages, const FileSaveError &error);

// The success text: `message`, then a line "Saved to <folder>" when the
// outcome names a folder.
QString describeSave(const AppLocalizations &messages, const SaveOutcome &outcome, const QString &message);

} // namespace zuvo
