#pragma once

#include "core/viewerargs.h"

#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The one place where the shell, the catalog and the settings reach the
// opening routines, the open-documents list, the recent-files list, the
// shared search text and the window's notice. Each call goes to a handler;
// until the opening work is wired in, the handlers do nothing and the list
// of open documents is empty. Interface thread.
class OpenActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList openDocuments READ openDocumentsForQml NOTIFY openDocumentsChanged)
public:
    struct Handlers {
        std::function<void(QQuickItem *view)> pickAndOpenPdf;
        std::function<void(QQuickItem *view, const QString &editorTool)> pickAndOpenEditor;
        std::function<void()> openDefaultApps;
        // Calls `stored` once the emptied list is written.
        std::function<void(std::function<void()> stored)> clearRecents;
        std::function<void(const QString &text)> setSearchQuery;
        std::function<void(const QString &text)> releaseSearchQuery;
        // Replaces the notice on show with one that leaves by itself.
        std::function<void(const QString &text)> showNotice;
        std::function<void(const ViewerArgs &document)> removeDocument;
        std::function<void(QQuickItem *view, const QString &path)> openPdfPath;
    };

    static OpenActions &instance();
    static OpenActions *create(QQmlEngine *, QJSEngine *);

    // Installs the handlers; a missing one does nothing.
    void setHandlers(Handlers handlers);
    // The open documents as the strip shows them, in list order.
    void setOpenDocuments(QList<ViewerArgs> documents);
    const QList<ViewerArgs> &openDocuments() const { return m_documents; }

    Q_INVOKABLE void pickAndOpenPdf(QQuickItem *view);
    Q_INVOKABLE void pickAndOpenEditor(QQuickItem *view, const QString &editorTool);
    Q_INVOKABLE void openDefaultApps();
    void clearRecents(std::function<void()> stored);
    Q_INVOKABLE void setSearchQuery(const QString &text);
    // A search box that goes takes its text out of the shared search text.
    Q_INVOKABLE void releaseSearchQuery(const QString &text);
    Q_INVOKABLE void showNotice(const QString &text);
    // Pushes the viewer with the document; the list is left alone.
    Q_INVOKABLE void showDocument(const zuvo::ViewerArgs &document);
    Q_INVOKABLE void removeDocument(const zuvo::ViewerArgs &document);
    // A known path into the viewer, recorded in the recent files.
    Q_INVOKABLE void openPdfPath(QQuickItem *view, const QString &path);

signals:
    void openDocumentsChanged();

private:
    OpenActions() = default;
    QVariantList openDocumentsForQml() const;

    Handlers m_handlers;
    QList<ViewerArgs> m_documents;
};

} // namespace zuvo
