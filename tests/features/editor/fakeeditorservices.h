#pragma once

#include "core/preferencestore.h"
#include "features/editor/editorservices.h"
#include "features/editor/signaturenotifier.h"
#include "support/fakefiledialogs.h"
#include "support/testing.h"

#include <QHash>
#include <QPromise>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace zuvo::test {

// Files come from `files` (a missing name fails to read), or wait for the
// test with holdReads; routes and notices are recorded. Saving goes through
// the real saveFiles over `dialogs` (the test answers the Save-as dialog
// there), or waits for the test with holdSaves. Pictures are picked through
// the real FileChooser over `dialogs` (openAnswer); the stored signature
// lives in a store of its own, in a folder of its own unless useStore() gave
// one.
class FakeEditorServices : public EditorServices {
public:
    QHash<QString, QByteArray> files;
    QStringList reads;
    bool holdReads = false;
    std::shared_ptr<QPromise<QByteArray>> heldRead;
    QStringList notices;
    bool poppable = true;
    int pops = 0;
    QStringList gos;
    FakeFileDialogs dialogs;
    QList<QList<NamedBytes>> saves;
    std::shared_ptr<int> saveCount = std::make_shared<int>(0); // outlives the fake
    bool holdSaves = false;
    std::shared_ptr<QPromise<SaveOutcome>> heldSave;
    QStringList savedMessages;
    QTemporaryDir storeDir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<SignatureNotifier> signatures;

    WorkerFuture<QByteArray> readFile(const QString &path) override
    {
        reads << path;
        if (holdReads) {
            heldRead = std::make_shared<QPromise<QByteArray>>();
            heldRead->start();
            return testWork(heldRead->future());
        }
        if (!files.contains(path))
            return testWork(QtFuture::makeExceptionalFuture<QByteArray>(
                std::make_exception_ptr(std::runtime_error("cannot read the document"))));
        return testWork(QtFuture::makeReadyFuture(files.value(path)));
    }
    void showNotice(const QString &text) override { notices << text; }
    QFuture<std::optional<PickedFile>> pickImage() override
    {
        return FileChooser(dialogs).pickFile(FileChooser::FileType::image, {});
    }
    SignatureNotifier &signature() override
    {
        if (!signatures) {
            if (!store)
                store = PreferenceStore::open(storeDir.filePath("prefs.json"));
            signatures = std::make_unique<SignatureNotifier>(*store);
        }
        return *signatures;
    }
    // The signature is read from the store at `path` on first use.
    void useStore(const QString &path) { store = PreferenceStore::open(path); }
    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> list) override
    {
        saves << list;
        ++*saveCount;
        if (holdSaves) {
            heldSave = std::make_shared<QPromise<SaveOutcome>>();
            heldSave->start();
            return testWork(heldSave->future());
        }
        return zuvo::saveFiles(dialogs, std::move(list));
    }
    // Lets a held save finish with `outcome`.
    void finishSave(SaveOutcome outcome)
    {
        heldSave->addResult(outcome);
        heldSave->finish();
    }
    void showSaved(QQuickItem *, const QString &message) override { savedMessages << message; }
    bool canPop() const override { return poppable; }
    void pop() override { ++pops; }
    void go(const QString &location) override { gos << location; }
};

} // namespace zuvo::test
