#pragma once

#include "files/filechooser.h"
#include "files/filesaving.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

class QQuickItem;

namespace zuvo {

class SignatureNotifier;

// What the page editor asks of the rest of the app; tests put a double in its
// place. Interface thread.
class EditorServices {
public:
    virtual ~EditorServices() = default;

    // The whole file, read off the interface thread; fails when it cannot be read.
    virtual WorkerFuture<QByteArray> readFile(const QString &path) = 0;
    virtual void showNotice(const QString &text) = 0;
    // The open-file picker for one picture; none when cancelled.
    virtual QFuture<std::optional<PickedFile>> pickImage() = 0;
    // The user's stored signature (application-wide).
    virtual SignatureNotifier &signature() = 0;
    // The Save-as dialog, then the write (see zuvo::saveFiles).
    virtual WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) = 0;
    // The "Done" dialog over `view` while it is shown.
    virtual void showSaved(QQuickItem *view, const QString &message) = 0;
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual void go(const QString &location) = 0;
};

// The app's own: file reads on a worker, the notice bar, the router.
std::unique_ptr<EditorServices> makeAppEditorServices();

} // namespace zuvo
