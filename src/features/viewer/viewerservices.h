#pragma once

#include "files/filesaving.h"
#include "features/viewer/domain/pdfformfield.h"
#include "core/viewerargs.h"

#include <QFuture>
#include <QList>
#include <QVariant>

#include <memory>
#include <optional>

class QQuickItem;

namespace zuvo {

// What the viewer screen asks of the rest of the app; tests put a double in
// its place. Interface thread.
class ViewerServices {
public:
    virtual ~ViewerServices() = default;

    virtual QList<ViewerArgs> openDocuments() const = 0;
    virtual void addOpenDocument(const ViewerArgs &document) = 0;
    virtual void removeOpenDocument(const ViewerArgs &document) = 0;
    virtual void push(const QString &route, const QVariant &argument) = 0;
    virtual void pop() = 0;
    virtual void pickAndOpenPdf(QQuickItem *view) = 0;
    // Replaces the document waiting for the next tool screen.
    virtual void setToolInput(NamedBytes input) = 0;
    virtual void showNotice(const QString &text) = 0;
    // The whole file, read anew off the interface thread; fails when it cannot be read.
    virtual WorkerFuture<QByteArray> readFile(const QString &path) = 0;
    // The form widgets of a document (PdfFormEngine::read).
    virtual WorkerFuture<QList<PdfFormField>> readFormFields(const QByteArray &bytes) = 0;
    // A filled copy of a document (PdfFormEngine::save).
    virtual WorkerFuture<QByteArray> fillForm(const QByteArray &bytes, const QList<PdfFormField> &fields) = 0;

    // For the file actions.
    // Swaps the top page; replaces the whole navigation with `route`.
    virtual void replace(const QString &route, const QVariant &argument) = 0;
    virtual void go(const QString &route) = 0;
    virtual void openPdfPath(QQuickItem *view, const QString &path) = 0;
    virtual WorkerFuture<bool> recordRecent(const QString &name, const QString &path, qint64 size) = 0;
    virtual WorkerFuture<bool> removeRecent(const QString &path) = 0;
    // Drops the recent cache's copy of the file that was at `path`.
    virtual void forgetCachedCopy(const QString &path) = 0;
    // The Save-as dialog and the success dialog over `view`.
    virtual WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) = 0;
    virtual void showSaved(QQuickItem *view, const QString &message) = 0;
    // The chosen folder's path, or none.
    virtual QFuture<std::optional<QString>> pickFolder(const QString &title) = 0;
    // The print dialog, then the job; completes once it is handed over, with
    // the file written when the dialog printed to one.
    virtual WorkerFuture<std::optional<QString>> print(const QString &jobName, const QByteArray &pdf) = 0;
    // One way of sharing the written file: "email", "folder" or "copy".
    // Throws when it cannot be done.
    virtual void shareFile(const QString &how, const QString &path) = 0;
    // A dialog of the screen ("rename", "delete", "wordCount", "bookmarks",
    // "goToPage", "share") over `view`; answers when it closes, with a null
    // QVariant when it was dismissed.
    virtual QFuture<QVariant> ask(QQuickItem *view, const QString &dialog, const QVariantMap &input) = 0;
    // Ends the application with exit code 0, asking nothing.
    virtual void exitApp() = 0;
};

// The app's own: router, open-documents list, opener, tool slot, notices.
std::unique_ptr<ViewerServices> makeAppViewerServices();

} // namespace zuvo
