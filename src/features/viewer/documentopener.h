#pragma once

#include "core/editorargs.h"
#include "recentcache.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppRouter;
class FileDialogService;
class Notices;
class RecentFilesNotifier;

// The opening roads into the viewer and the editor. Each takes the caller's
// view: once it is gone or hidden, nothing more happens. Every road ends by
// pushing "/viewer" with a ViewerArgs or "/edit" with an EditorArgs; the
// futures finish when the routine is done. Interface thread.
class DocumentOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    DocumentOpener(FileDialogService &dialogs, RecentFilesNotifier &recentFiles, RecentCache cache,
                   AppRouter &router, Notices &notices, QObject *parent = nullptr);
    ~DocumentOpener() override;

    // The opener the application made; QML reaches it as DocumentOpener.
    static DocumentOpener &instance();
    static DocumentOpener *create(QQmlEngine *, QJSEngine *);

    // The open dialog (one PDF); a file with a path goes through openPdfPath,
    // one without opens from its bytes, unrecorded.
    Q_INVOKABLE QFuture<void> pickAndOpenPdf(QQuickItem *view);
    // A known path: recorded at the top of the recent files and copied to
    // the cache when readable; otherwise its cached copy opens, or a notice
    // says why nothing can.
    Q_INVOKABLE QFuture<void> openPdfPath(QQuickItem *view, const QString &path);
    // The open dialog, then the page editor with `tool`; nothing is recorded.
    QFuture<void> pickAndOpenEditor(QQuickItem *view, EditorTool tool);
    Q_INVOKABLE QFuture<void> pickAndOpenEditor(QQuickItem *view, const QString &toolName);

    // Whether the file can be opened for reading.
    static bool canRead(const QString &path);

private:
    static bool shown(const QPointer<QQuickItem> &view);
    void showViewer(const QPointer<QQuickItem> &view, const ViewerArgs &args);
    QFuture<void> openUnreadable(const QPointer<QQuickItem> &view, const QString &path, const QString &name);

    FileDialogService &m_dialogs;
    RecentFilesNotifier &m_recentFiles;
    RecentCache m_cache;
    AppRouter &m_router;
    Notices &m_notices;
};

} // namespace zuvo
