/*
 * The app's ToolServices: each call is forwarded to a process-wide object, such as the tool-input
 * slot, the file chooser over the current dialog service, the save functions, Notices, the
 * clipboard or AppRouter. It also provides saveAndTell, the save tail a screen runs after its
 * work. It saves through the services, then shows the outcome. The continuation is tied to the
 * application object rather than the screen.
 */
#include "toolservices.h"

#include "l10n/applocalizations.h"
#include "core/approuter.h"
#include "concurrency/futurecontext.h"
#include "core/uncaughterror.h"
#include "core/notices.h"
#include "ui/saveddialogcontroller.h"
#include "toolinputnotifier.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QGuiApplication>
#include "concurrency/workerpool.h"

namespace zuvo {
namespace {

// Holds no state, so every instance behaves the same.
class AppToolServices final : public ToolServices {
public:
    std::optional<NamedBytes> takeToolInput() override { return ToolInputNotifier::instance().takeToolInput(); }
    // Unlike takeToolInput, this never falls back to the seeds.
    std::optional<NamedBytes> takeToolInputSlot() override { return ToolInputNotifier::instance().take(); }
    QList<NamedBytes> toolInputSeeds() const override { return ToolInputNotifier::instance().seeds(); }
    void setToolInput(NamedBytes input) override { ToolInputNotifier::instance().set(std::move(input)); }
    QList<NamedBytes> converterSeeds() const override { return ToolInputNotifier::instance().converterSeeds(); }

    QFuture<std::optional<PickedFile>> pickFile(FileChooser::FileType type, const QStringList &extensions) override
    {
        return FileChooser(FileDialogService::current()).pickFile(type, extensions);
    }
    QFuture<QList<PickedFile>> pickFiles(FileChooser::FileType type, const QStringList &extensions) override
    {
        return FileChooser(FileDialogService::current()).pickFiles(type, extensions);
    }
    WorkerFuture<QByteArray> readFile(const PickedFile &file) override
    {
        // The file is captured by value and read on the jobs pool, off the interface thread.
        return runInBackground(WorkerPool::jobs(), [file] { return file.readBytes(); });
    }

    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) override { return zuvo::saveFiles(std::move(files)); }
    WorkerFuture<SaveOutcome> saveStoredFiles(QList<NamedFile> files) override { return zuvo::saveStoredFiles(std::move(files)); }
    void showSaved(QQuickItem *view, const QString &message) override { zuvo::showSaved(view, message); }
    void showNotice(const QString &text) override { Notices::instance().show(text); }
    void copyText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }

    bool canPop() const override { return AppRouter::instance().canPop(); }
    void pop() override { AppRouter::instance().pop(); }
    void go(const QString &location) override { AppRouter::instance().go(location); }
    void push(const QString &location) override { AppRouter::instance().push(location); }
    void replace(const QString &location) override { AppRouter::instance().replace(location); }
};

} // namespace

std::unique_ptr<ToolServices> makeAppToolServices() { return std::make_unique<AppToolServices>(); }

void saveAndTell(const std::shared_ptr<ToolServices> &services, QPointer<QObject> screen, QQuickItem *view,
                 const RunOutputs &outputs, SavedText message, std::function<void()> ended)
{
    WorkerFuture<SaveOutcome> saving;
    try {
        // Stored files take precedence: when any are given, the in-memory documents are not saved.
        saving = outputs.files.isEmpty() ? services->saveFiles(outputs.documents)
                                         : services->saveStoredFiles(outputs.files);
    } catch (...) {
        // A synchronous throw becomes a failed future, so the same handler below deals with it.
        saving = failedFuture();
    }
    // The application is the context, so this still runs after the screen is destroyed.
    whenFinished(QCoreApplication::instance(), saving,
                 [screen, view = QPointer<QQuickItem>(view), services, folder = outputs.folder, message = std::move(message),
                  ended = std::move(ended)](QFuture<SaveOutcome> done) {
                     // Removes the run's temporary folder on every exit below, early returns
                     // included.
                     const auto removeFolder = qScopeGuard([&folder] {
                         if (folder)
                             folder->remove();
                     });
                     const AppLocalizations &t = L10n::instance().current();
                     SaveOutcome outcome;
                     try {
                         if (auto got = resultOf(done))
                             outcome = *std::move(got);
                     } catch (const FileSaveError &e) {
                         // The folder notice is shown even when the screen is gone.
                         services->showNotice(saveFailureMessage(t, e));
                         if (screen)
                             ended();
                         return;
                     } catch (...) {
                         // ended runs before the error is reported, and only while the screen
                         // still exists.
                         if (screen)
                             ended();
                         reportUncaughtError(std::current_exception());
                         return;
                     }
                     // With the screen gone, there is no Done dialog and ended is not called.
                     if (!screen)
                         return;
                     // A zero count shows no dialog but still calls ended.
                     if (outcome.count > 0)
                         services->showSaved(view, describeSave(t, outcome, message(t, outcome)));
                     ended();
                 });
}

} // namespace zuvo
