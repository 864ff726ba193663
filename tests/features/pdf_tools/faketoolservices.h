#pragma once

#include "concurrency/workerpool.h"
#include "files/filesaving.h"
#include "features/pdf_tools/toolservices.h"
#include "support/fakefiledialogs.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace zuvo::test {

// Records what a tool screen asks of the app. Picking and saving go through
// the real FileChooser and saveFiles over `dialogs`, so a test answers the
// open and Save-as dialogs there; files are read from disk on the pool,
// unless a name is in `heldReads`, whose read waits for the test.
class FakeToolServices : public ToolServices {
public:
    std::optional<NamedBytes> slot;
    QList<NamedBytes> seeds;
    QList<NamedBytes> converterSeedFiles;
    FakeFileDialogs dialogs;
    QStringList heldReads;
    QHash<QString, std::shared_ptr<QPromise<QByteArray>>> reads;
    QList<QList<NamedBytes>> saves;
    QList<QList<NamedFile>> storedSaves; // the saves of outputs written to files
    std::shared_ptr<int> saveCount = std::make_shared<int>(0); // outlives the fake
    QStringList savedMessages;
    QStringList notices;
    QStringList copied; // clipboard texts
    QStringList routes; // "pop", "go /tools", ...
    bool poppable = true;

    std::optional<NamedBytes> takeToolInput() override
    {
        if (std::optional<NamedBytes> taken = takeToolInputSlot())
            return taken;
        return seeds.isEmpty() ? std::nullopt : std::optional<NamedBytes>(seeds.first());
    }
    std::optional<NamedBytes> takeToolInputSlot() override { return std::exchange(slot, std::nullopt); }
    QList<NamedBytes> toolInputSeeds() const override { return seeds; }
    void setToolInput(NamedBytes input) override { slot = std::move(input); }
    QList<NamedBytes> converterSeeds() const override { return converterSeedFiles; }

    QFuture<std::optional<PickedFile>> pickFile(FileChooser::FileType type, const QStringList &extensions) override
    {
        return FileChooser(dialogs).pickFile(type, extensions);
    }
    QFuture<QList<PickedFile>> pickFiles(FileChooser::FileType type, const QStringList &extensions) override
    {
        return FileChooser(dialogs).pickFiles(type, extensions);
    }
    WorkerFuture<QByteArray> readFile(const PickedFile &file) override
    {
        if (heldReads.contains(file.name)) {
            auto promise = std::make_shared<QPromise<QByteArray>>();
            promise->start();
            reads.insert(file.name, promise);
            return testWork(promise->future());
        }
        return runInBackground(WorkerPool::jobs(), [file] { return file.readBytes(); });
    }
    // Lets a held read finish with `bytes`.
    void finishRead(const QString &name, const QByteArray &bytes)
    {
        std::shared_ptr<QPromise<QByteArray>> promise = reads.take(name);
        promise->addResult(bytes);
        promise->finish();
    }

    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) override
    {
        saves << files;
        ++*saveCount;
        return zuvo::saveFiles(dialogs, std::move(files));
    }
    // Kept as the names and bytes the files hold when the save is asked for.
    WorkerFuture<SaveOutcome> saveStoredFiles(QList<NamedFile> files) override
    {
        QList<NamedBytes> stored;
        for (const NamedFile &file : files) {
            QFile read(file.path);
            stored << NamedBytes{file.name, read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray()};
        }
        saves << stored;
        storedSaves << files;
        ++*saveCount;
        return zuvo::saveStoredFiles(dialogs, std::move(files));
    }
    void showSaved(QQuickItem *, const QString &message) override { savedMessages << message; }
    void showNotice(const QString &text) override { notices << text; }
    void copyText(const QString &text) override { copied << text; }

    bool canPop() const override { return poppable; }
    void pop() override { routes << "pop"; }
    void go(const QString &location) override { routes << "go " + location; }
    void push(const QString &location) override { routes << "push " + location; }
    void replace(const QString &location) override { routes << "replace " + location; }
};

} // namespace zuvo::test
