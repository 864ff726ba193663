/*
 * Puts a written document where other desktop programs can pick it up. writeShareCopy makes a
 * private folder for each share and writes the bytes there through writeCopyInto. The mail,
 * file-manager and clipboard routines then pass that path on. Every share folder carries one name
 * prefix, which is how removeShareCopy and removeStaleShareCopies find what they may delete. Each
 * failure surfaces as std::runtime_error.
 */
#include "desktopshare.h"

#include "core/keptfile.h"
#include "files/filesaving.h"
#include "files/tempfolders.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace zuvo::desktopshare {
namespace {

// Both removal routines match on this prefix, so folders made under a different prefix would never
// be cleaned up.
const QString kFolderPrefix = QStringLiteral("zuvo-share-");

} // namespace

QString writeShareCopy(const QString &name, const QByteArray &bytes)
{
    // A fresh 0700 folder each time: nobody else can read or swap the copy,
    // and a second share never overwrites the first.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw std::runtime_error("cannot make the share folder");
    // If the write throws, the catch below deletes the half-made folder and rethrows the same
    // exception.
    try {
        const QString path = writeCopyInto(folder.path(), name, bytes);
        // Auto-removal is switched off only after a successful write, so the folder outlives this
        // function and stays for the receiving program.
        folder.setAutoRemove(false);
        return path;
    } catch (...) {
        folder.remove();
        throw;
    }
}

QString writeCopyInto(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // A name rejected by isValidFileName falls back to "document.pdf" instead of failing the
    // share.
    const QString fileName = isValidFileName(name) ? name : QStringLiteral("document.pdf");
    KeptFile file(QDir(folder).filePath(fileName)); // commits with a sync to disk
    // Failing to open, failing to write, or a commit outcome other than written each throw with
    // the KeptFile's error text.
    if (!file.open() || !file.write(bytes) || file.commit() != KeptFileOutcome::written)
        throw std::runtime_error("cannot write the share copy: " + file.errorString().toStdString());
    return file.path();
}

void removeShareCopy(const QString &path)
{
    // Only the file's direct parent is examined, and removeRecursively deletes that whole folder,
    // so isOwnTempFolder must reject any parent that is not a prefixed share folder.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (isOwnTempFolder(folder, kFolderPrefix))
        QDir(folder.filePath()).removeRecursively();
}

void removeStaleShareCopies(const QString &tempFolder, const QDateTime &before)
{
    removeStaleTempFolders(tempFolder, kFolderPrefix, before);
}

void sendByEmail(const QString &path)
{
    // The path goes in as its own argument, so spaces or shell characters in it need no quoting;
    // the mail client then runs on without being waited for.
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path}))
        throw std::runtime_error("xdg-email could not be started");
}

void showInFolder(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the empty string sends none.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the interface thread for up to 3000 ms; an error reply or a timeout falls through to
    // opening the parent folder instead.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        throw std::runtime_error("no file manager answered");
}

void copyFile(const QString &path)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("no clipboard");
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    // GNOME's file managers paste a copy only from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    clipboard->setMimeData(data);
}

} // namespace zuvo::desktopshare
