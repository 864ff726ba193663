#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>

namespace zuvo {

// What the page editor asks of the rest of the app; tests put a double in its
// place. Interface thread. Dialogs and saving join here as the editor grows.
class EditorServices {
public:
    virtual ~EditorServices() = default;

    // The whole file, read off the interface thread; fails when it cannot be read.
    virtual QFuture<QByteArray> readFile(const QString &path) = 0;
    virtual void showNotice(const QString &text) = 0;
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual void go(const QString &location) = 0;
};

// The app's own: file reads on a worker, the notice bar, the router.
std::unique_ptr<EditorServices> makeAppEditorServices();

} // namespace zuvo
