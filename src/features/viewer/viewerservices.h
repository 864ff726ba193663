#pragma once

#include "core/filesaving.h"
#include "viewerargs.h"

#include <QFuture>
#include <QList>
#include <QVariant>

#include <memory>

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
    virtual QFuture<QByteArray> readFile(const QString &path) = 0;
    // Whether the document has a field the user can fill in.
    virtual QFuture<bool> hasFillableFields(const ViewerArgs &document) = 0;
};

// The app's own: router, open-documents list, opener, tool slot, notices.
std::unique_ptr<ViewerServices> makeAppViewerServices();

} // namespace zuvo
