/*
 * Saves outputs through the system's dialogs while keeping the writes off the interface thread.
 * Both saveFiles and saveStoredFiles go through saveAny, which checks every name and then asks
 * saveFile for one output or pickFolder for several. writeAfter waits for that dialog's answer and
 * then runs saveOne or saveAll on a worker from WorkerPool::jobs(). Writes go through QSaveFile,
 * either from bytes held in memory or copied in blocks from a stored file. Failures become
 * FileSaveError or MissingFolderError, which saveFailureMessage turns into a notice, and
 * dialogs.savedInto is called only after every write has succeeded.
 */
#include "filesaving.h"

#include "l10n/applocalizations.h"
#include "filechooser.h"
#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

namespace zuvo {
namespace {

// symlink_status does not follow links, so a dangling link still counts as an existing entry. The
// error_code overload reports problems through `error` instead of throwing.
bool entryExists(const QString &path)
{
    std::error_code error;
    // QFile::encodeName gives the path in the local 8-bit file-system encoding that
    // std::filesystem takes on POSIX.
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error);
    // A missing entry comes back as not_found with its errno set: not a failure.
    if (status.type() == std::filesystem::file_type::not_found)
        return false;
    if (error)
        throw FileSaveError("Cannot check existence of file");
    return true;
}

// Turns an empty folder name into no name, so describeSave adds no "Saved to" line for it.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Bytes held in memory go through writeFileAtomically, so they fail with the same split between
// MissingFolderError and FileSaveError.
void writeOut(const QString &path, const NamedBytes &file) { writeFileAtomically(path, file.bytes); }

// Copied a block at a time: a stored output may be larger than what the
// app holds in memory for it.
void writeOut(const QString &path, const NamedFile &file)
{
    QFile stored(file.path);
    if (!stored.open(QIODevice::ReadOnly))
        throw FileSaveError(("Cannot read " + file.path + ": " + stored.errorString()).toStdString());
    // QSaveFile writes to a temporary file and replaces `path` only on commit(). A throw at the
    // read check leaves it uncommitted, so the target is untouched.
    QSaveFile out(path);
    // `written` turns false at the first failed open or short write, which ends the loop; the
    // check after the loop then reports the failure.
    bool written = out.open(QIODevice::WriteOnly);
    // Allocates one 1 MiB buffer, left uninitialized because each read overwrites the part that is
    // then written.
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (written && !stored.atEnd()) {
        const qint64 n = stored.read(block.data(), block.size());
        if (n < 0)
            throw FileSaveError(("Cannot read " + file.path + ": " + stored.errorString()).toStdString());
        // A short write counts as a failure, just like an error.
        written = out.write(block.constData(), n) == n;
    }
    if (!written || !out.commit()) {
        if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir())
            throw MissingFolderError(folder);
        throw FileSaveError(("Cannot write " + path + ": " + out.errorString()).toStdString());
    }
}

template <typename File>
SaveOutcome saveOne(FileDialogService &dialogs, const std::optional<QUrl> &chosen, const File &file)
{
    // The dialog's "none" (a cancel) gives SaveOutcome{}, which has count 0 and no folder.
    if (!chosen)
        return {};
    // A URL that is not a local file cannot be opened as a path, so it fails the save rather than
    // being ignored.
    if (!chosen->isLocalFile())
        throw FileSaveError("Cannot write to " + chosen->toString().toStdString());
    const QString path = chosen->toLocalFile();
    // The file is written before savedInto is called, so a failed write throws first and the next
    // dialog does not start in that folder.
    writeOut(path, file);
    const QString folder = QFileInfo(path).absolutePath();
    dialogs.savedInto(folder);
    // For example, /home/u/Docs/a.pdf gives folder /home/u/Docs, so the outcome is {1, "Docs"}.
    return {1, nonEmpty(QFileInfo(folder).fileName())};
}

template <typename File>
SaveOutcome saveAll(FileDialogService &dialogs, const std::optional<QUrl> &chosen, const QList<File> &files)
{
    if (!chosen)
        return {};
    if (!chosen->isLocalFile())
        throw FileSaveError("Cannot write to " + chosen->toString().toStdString());
    const QDir folder(chosen->toLocalFile());
    if (!QFileInfo(folder.path()).isDir())
        throw MissingFolderError(folder.absolutePath()); // before uniqueFileName tests names in it
    // Each name is made unique against the folder as it is at that moment, including files written
    // earlier in this loop. Two outputs named "a.pdf" are saved as "a.pdf" and "a (1).pdf".
    for (const File &file : files)
        writeOut(folder.filePath(uniqueFileName(folder.path(), file.name)), file);
    dialogs.savedInto(folder.absolutePath());
    // This is reached only when every write succeeded, because any failure throws out of the loop.
    // The count is therefore the whole list.
    return {int(files.size()), nonEmpty(folder.dirName())};
}

// Runs `write(chosen)` on a worker once the dialog's `choosing` ends; a
// cancelled dialog ends the save cancelled. The dialog's future is finished
// on this thread, so it is heard here directly when already done (a test's
// dialog), else through a watcher.
template <typename Chosen, typename Write>
WorkerFuture<SaveOutcome> writeAfter(QFuture<Chosen> choosing, Write write)
{
    // The promise is shared because the dialog callback and the worker task both hold it. start()
    // is called before the future is returned, so the future reports itself as running.
    auto promise = std::make_shared<QPromise<SaveOutcome>>();
    promise->start();
    WorkerPool &pool = WorkerPool::jobs();
    auto onChosen = [&pool, promise, write = std::move(write)](QFuture<Chosen> chosen) {
        pool.start([promise, write, chosen]() mutable {
            try {
                // When resultOf gives nothing, the save's future is cancelled. A dialog answer
                // that is itself empty (a cancel) still reaches `write`, which returns a zero
                // count.
                if (std::optional<Chosen> got = resultOf(chosen))
                    promise->addResult(write(*got));
                else
                    promise->future().cancel();
            } catch (...) {
                // Any throw from `write`, such as FileSaveError or MissingFolderError, is stored
                // for whoever waits on the future.
                promise->setException(std::current_exception());
            }
            // finish() runs on every path: result, cancel or exception.
            promise->finish();
        });
    };
    if (choosing.isFinished())
        onChosen(choosing);
    else
        whenFinished(QCoreApplication::instance(), choosing, std::move(onChosen));
    return WorkerFuture<SaveOutcome>(promise->future(), pool.rank());
}

template <typename File> WorkerFuture<SaveOutcome> saveAny(FileDialogService &dialogs, QList<File> files)
{
    // An empty list opens no dialog and returns a future that is already ready with a zero count.
    if (files.isEmpty())
        return WorkerFuture<SaveOutcome>(QtFuture::makeReadyFuture(SaveOutcome{}), WorkerRank::Unranked);
    // Every name is checked before any dialog opens, so one bad name among several fails the save
    // without asking the user anything.
    for (const File &file : files) {
        if (!isValidFileName(file.name))
            return failedFuture(std::make_exception_ptr(
                std::invalid_argument("Invalid file name: " + file.name.toStdString())));
    }
    // The writes run on a worker: a large output must not stall the interface.
    if (files.size() == 1) {
        // The lambda holds this copy, so the write does not depend on the caller's list.
        const File file = files.first();
        // For example, "report.tar.gz" gives the suffix "gz", and "notes" gives an empty suffix,
        // which leads to an "All files (*)" filter.
        const QString suffix = QFileInfo(file.name).suffix();
        // The filter names the kind of file being saved, so the dialog lists its like.
        const QString filter = FileChooser::nameFilter(FileChooser::FileType::custom,
                                                       suffix.isEmpty() ? QStringList{} : QStringList{suffix});
        // The lambda captures `dialogs` by reference, so the service must outlive the write on the
        // worker.
        return writeAfter(dialogs.saveFile({QStringLiteral("Save File"), filter, file.name, suffix}),
                          [&dialogs, file](const std::optional<QUrl> &chosen) { return saveOne(dialogs, chosen, file); });
    }
    // Several outputs are saved into one picked folder; saveAll gives each of them a unique name
    // there.
    return writeAfter(dialogs.pickFolder(QStringLiteral("Select Folder")),
                      [&dialogs, files = std::move(files)](const std::optional<QUrl> &chosen) {
                          return saveAll(dialogs, chosen, files);
                      });
}

} // namespace

// Only "/" and NUL are refused inside a name, so for example "a/b.pdf" fails while "a\\b.pdf"
// passes.
bool isValidFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString uniqueFileName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!entryExists(dir.filePath(name)))
        return name;
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "archive.tar.gz" splits into "archive.tar" and ".gz", giving "archive.tar
    // (1).gz". ".bashrc" has its dot at 0, so it gives ".bashrc (1)", and "notes" (no dot) gives
    // "notes (1)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The loop has no upper bound: it ends at the first free name, or with entryExists throwing.
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
        if (!entryExists(dir.filePath(candidate)))
            return candidate;
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The checks short-circuit: after a failed open nothing is written, and an uncommitted
    // QSaveFile discards its temporary file when it is destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // A typed path may name a folder that is not there: say so, not "permissions".
        if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir())
            throw MissingFolderError(folder);
        throw FileSaveError(("Cannot write " + path + ": " + file.errorString()).toStdString());
    }
}

WorkerFuture<SaveOutcome> saveFiles(FileDialogService &dialogs, QList<NamedBytes> files)
{
    return saveAny(dialogs, std::move(files));
}

WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files)
{
    // FileDialogService::current() throws logic_error at once, outside the future, when no service
    // is installed.
    return saveFiles(FileDialogService::current(), std::move(files));
}

WorkerFuture<SaveOutcome> saveStoredFiles(FileDialogService &dialogs, QList<NamedFile> files)
{
    return saveAny(dialogs, std::move(files));
}

WorkerFuture<SaveOutcome> saveStoredFiles(QList<NamedFile> files)
{
    return saveStoredFiles(FileDialogService::current(), std::move(files));
}

QString saveFailureMessage(const AppLocalizations &messages, const FileSaveError &error)
{
    // The dynamic_cast picks out a missing folder; every other FileSaveError is shown as a
    // permissions problem.
    if (const auto *missing = dynamic_cast<const MissingFolderError *>(&error))
        return messages.folderNotFound(missing->folder());
    return messages.checkFolderPermissions();
}

QString describeSave(const AppLocalizations &messages, const SaveOutcome &outcome, const QString &message)
{
    // With no folder name, or an empty one, `message` is returned alone. With "Docs" the result is
    // `message`, a newline, then savedTo("Docs").
    if (!outcome.folderName || outcome.folderName->isEmpty())
        return message;
    return message + QLatin1Char('\n') + messages.savedTo(*outcome.folderName);
}

} // namespace zuvo
