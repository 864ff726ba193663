#pragma once

#include "files/filechooser.h"
#include "files/filesaving.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;
class QTemporaryDir;

namespace zuvo {

// What the tool screens ask of the rest of the app; tests put
// FakeToolServices in its place. Screens that need more add it here rather
// than a second interface. Interface thread.
class ToolServices {
public:
    virtual ~ToolServices() = default;

    // The hand-off: the slot's document (emptying it), else the first seed.
    virtual std::optional<NamedBytes> takeToolInput() = 0;
    // For screens that take several files: the slot alone, and the seeds.
    virtual std::optional<NamedBytes> takeToolInputSlot() = 0;
    virtual QList<NamedBytes> toolInputSeeds() const = 0;
    // Puts a document into the slot, replacing whatever it held.
    virtual void setToolInput(NamedBytes input) = 0;
    // The image converter's start list (see ToolInputNotifier).
    virtual QList<NamedBytes> converterSeeds() const = 0;

    // The open dialog for one file, or several; none / empty when cancelled.
    virtual QFuture<std::optional<PickedFile>> pickFile(FileChooser::FileType type, const QStringList &extensions) = 0;
    virtual QFuture<QList<PickedFile>> pickFiles(FileChooser::FileType type, const QStringList &extensions) = 0;
    // A picked or dropped file's bytes, read off the interface thread; fails
    // when it cannot be read.
    virtual WorkerFuture<QByteArray> readFile(const PickedFile &file) = 0;

    // The Save-as dialog or folder picker (see zuvo::saveFiles), then the
    // "Done" dialog over `view` while it is shown.
    virtual WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) = 0;
    // The same for outputs written to files, read back one at a time.
    virtual WorkerFuture<SaveOutcome> saveStoredFiles(QList<NamedFile> files) = 0;
    virtual void showSaved(QQuickItem *view, const QString &message) = 0;
    virtual void showNotice(const QString &text) = 0;
    // Puts `text` on the system clipboard.
    virtual void copyText(const QString &text) = 0;

    // The router.
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual void go(const QString &location) = 0;
    virtual void push(const QString &location) = 0;
    virtual void replace(const QString &location) = 0;
};

// The app's own: the tool slot, the system dialogs, notices and router.
std::unique_ptr<ToolServices> makeAppToolServices();

class AppLocalizations;

// What a run hands to its save step: documents in memory, or, from a screen
// with many or large outputs, files it wrote into `folder`, the run's own
// private folder, which goes once the save has ended.
struct RunOutputs {
    QList<NamedBytes> documents;
    QList<NamedFile> files;
    std::shared_ptr<QTemporaryDir> folder;
    bool isEmpty() const { return documents.isEmpty() && files.isEmpty(); }
};

// A screen's save tail: saves `outputs` through `services` (the dialog opens
// also once the screen is gone), then, while `screen` lives, shows "Saved to
// …" under `message` over `view`. A failed write shows the folder notice,
// also once the screen is gone, or the file would seem saved; any other
// failure goes to reportUncaughtError. `ended` runs after every outcome
// while the screen lives. Interface thread.
using SavedText = std::function<QString(const AppLocalizations &, const SaveOutcome &)>;
void saveAndTell(const std::shared_ptr<ToolServices> &services, QPointer<QObject> screen, QQuickItem *view,
                 const RunOutputs &outputs, SavedText message, std::function<void()> ended);

} // namespace zuvo
