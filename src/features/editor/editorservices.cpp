/*
 * Implements EditorServices by handing each call to an app-wide service: the notice bar, the file
 * dialog service, the router, the signature notifier of the app state and the app's save routine.
 * Only readFile adds work of its own, reading on a worker. makeAppEditorServices gives the caller
 * a new instance to own.
 */
#include "editorservices.h"

#include "core/approuter.h"
#include "core/appstate.h"
#include "files/filedialogservice.h"
#include "core/notices.h"
#include "ui/saveddialogcontroller.h"
#include "signaturenotifier.h"

#include <QFile>
#include "concurrency/workerpool.h"

#include <stdexcept>

namespace zuvo {
namespace {

class AppEditorServices final : public EditorServices {
public:
    WorkerFuture<QByteArray> readFile(const QString &path) override
    {
        // The read runs on the jobs pool, so a large file does not block the interface thread.
        return runInBackground(WorkerPool::jobs(), [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the document");
            return file.readAll();
        });
    }
    void showNotice(const QString &text) override { Notices::instance().show(text); }
    QFuture<std::optional<PickedFile>> pickImage() override
    {
        return FileChooser(FileDialogService::current()).pickFile(FileChooser::FileType::image, {});
    }
    SignatureNotifier &signature() override { return SignatureNotifier::of(AppState::instance()); }
    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) override { return zuvo::saveFiles(std::move(files)); }
    void showSaved(QQuickItem *view, const QString &message) override { zuvo::showSaved(view, message); }
    bool canPop() const override { return AppRouter::instance().canPop(); }
    void pop() override { AppRouter::instance().pop(); }
    void go(const QString &location) override { AppRouter::instance().go(location); }
};

} // namespace

// Each call makes a separate instance, which the caller owns.
std::unique_ptr<EditorServices> makeAppEditorServices() { return std::make_unique<AppEditorServices>(); }

} // namespace zuvo
