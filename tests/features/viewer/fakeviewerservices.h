/*
 * Stands in for the app's ViewerServices under a ViewerController. Each override records its
 * arguments in a public list or counter and answers at once from a public field that the test sets
 * beforehand. Form reads return a started promise that stays pending until the test finishes it
 * through formReads. With holdSaves set, saveFiles holds its answer in the same way through
 * heldSave. FakeViewerTest builds a controller over a fresh fake, in English, and gives it an
 * in-memory "a.pdf", so a test can set answers, act on the viewer, then inspect what was recorded.
 */
#pragma once

#include "concurrency/workerpool.h"
#include "l10n/applocalizations.h"
#include "features/viewer/viewercontroller.h"
#include "features/viewer/viewerservices.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <QHash>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace zuvo::test {

// Records what the viewer asks of the app. Form reads and, with holdSaves,
// the Save-as dialog wait for the test; dialogs answer from `answers`.
class FakeViewerServices : public ViewerServices {
public:
    QList<ViewerArgs> documents;
    QList<ViewerArgs> added;
    QList<std::pair<QString, QVariant>> pushes;
    int pops = 0;
    int picks = 0;
    std::optional<NamedBytes> toolInput;
    QStringList notices;
    // One promise per form read, in call order; formReadBytes holds that read's bytes at the same
    // index. The viewer stays waiting until the test finishes or fails the matching promise.
    QList<std::shared_ptr<QPromise<QList<PdfFormField>>>> formReads;
    QList<QByteArray> formReadBytes;
    // The bytes every readFile answers with, unless the path ends in "missing.pdf".
    QByteArray disk = "%PDF from disk";
    QList<std::pair<QByteArray, QList<PdfFormField>>> fills;

    QList<std::pair<QString, QVariant>> replaces;
    QStringList gos;
    QList<ViewerArgs> removedDocuments;
    QStringList openedPaths;
    QStringList recorded; // paths
    bool recordFails = false;
    QStringList removedRecents;
    QStringList forgotten;
    QList<QList<NamedBytes>> saves;
    bool holdSaves = false;
    std::shared_ptr<QPromise<SaveOutcome>> heldSave;
    // What each save answers while holdSaves is false; a test changes it before the save to steer
    // the outcome.
    SaveOutcome saveOutcome{1, std::nullopt};
    QStringList savedMessages;
    std::optional<QString> folderAnswer;
    QList<std::pair<QString, QByteArray>> prints;
    bool printFails = false;
    std::optional<QString> printedFile; // what the dialog printed to; none: a printer or cancelled
    QList<std::pair<QString, QString>> shares;
    bool shareFails = false;
    // Keyed by dialog name. A dialog with no entry gets QHash::value's default, an invalid
    // QVariant.
    QHash<QString, QVariant> answers;
    QList<std::pair<QString, QVariantMap>> asked;
    int exits = 0;

    QList<ViewerArgs> openDocuments() const override { return documents; }
    void addOpenDocument(const ViewerArgs &d) override { added << d; }
    void push(const QString &route, const QVariant &arg) override { pushes.append({route, arg}); }
    void pop() override { ++pops; }
    void pickAndOpenPdf(QQuickItem *) override { ++picks; }
    void setToolInput(NamedBytes input) override { toolInput = std::move(input); }
    void showNotice(const QString &text) override { notices << text; }
    WorkerFuture<QByteArray> readFile(const QString &path) override
    {
        // Only a path ending in "missing.pdf" fails, with "unreadable"; every other path reads as
        // `disk`.
        if (path.endsWith("missing.pdf"))
            return testWork(QtFuture::makeExceptionalFuture<QByteArray>(std::make_exception_ptr(std::runtime_error("unreadable"))));
        return testWork(QtFuture::makeReadyFuture(disk));
    }
    WorkerFuture<QList<PdfFormField>> readFormFields(const QByteArray &bytes) override
    {
        // The promise is shared so that it outlives this call and the test can reach it in
        // formReads. start() marks the future as running, so the viewer sees a read in progress
        // rather than a finished empty one.
        auto p = std::make_shared<QPromise<QList<PdfFormField>>>();
        p->start();
        formReads << p;
        formReadBytes << bytes;
        return testWork(p->future());
    }
    WorkerFuture<QByteArray> fillForm(const QByteArray &bytes, const QList<PdfFormField> &fields) override
    {
        fills.append({bytes, fields});
        // The answer is the same whatever the fields, so a test can tell the filled bytes from the
        // bytes it was given.
        return testWork(QtFuture::makeReadyFuture(QByteArray("%PDF filled")));
    }

    void replace(const QString &route, const QVariant &arg) override { replaces.append({route, arg}); }
    void go(const QString &route) override { gos << route; }
    void removeOpenDocument(const ViewerArgs &d) override { removedDocuments << d; }
    void openPdfPath(QQuickItem *, const QString &path) override { openedPaths << path; }
    WorkerFuture<bool> recordRecent(const QString &, const QString &path, qint64) override
    {
        recorded << path;
        // The path is recorded before the failure, so a failing record still shows up in
        // `recorded`.
        if (recordFails)
            return testWork(QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(std::runtime_error("read-only"))));
        return testWork(QtFuture::makeReadyFuture(true));
    }
    WorkerFuture<bool> removeRecent(const QString &path) override
    {
        removedRecents << path;
        return testWork(QtFuture::makeReadyFuture(true));
    }
    void forgetCachedCopy(const QString &path) override { forgotten << path; }
    WorkerFuture<SaveOutcome> saveFiles(QList<NamedBytes> files) override
    {
        saves << files;
        // A held save replaces heldSave, so only the latest held save can be finished by the test.
        if (!holdSaves)
            return testWork(QtFuture::makeReadyFuture(saveOutcome));
        heldSave = std::make_shared<QPromise<SaveOutcome>>();
        heldSave->start();
        return testWork(heldSave->future());
    }
    void showSaved(QQuickItem *, const QString &message) override { savedMessages << message; }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return QtFuture::makeReadyFuture(folderAnswer); }
    WorkerFuture<std::optional<QString>> print(const QString &jobName, const QByteArray &pdf) override
    {
        prints.append({jobName, pdf});
        if (printFails)
            return testWork(QtFuture::makeExceptionalFuture<std::optional<QString>>(
                std::make_exception_ptr(std::runtime_error("no printer"))));
        return testWork(QtFuture::makeReadyFuture(printedFile));
    }
    void shareFile(const QString &how, const QString &path) override
    {
        // Sharing fails by throwing from the call itself, not through a future, and the failed
        // share is not recorded.
        if (shareFails)
            throw std::runtime_error("no mail program");
        shares.append({how, path});
    }
    QFuture<QVariant> ask(QQuickItem *, const QString &dialog, const QVariantMap &input) override
    {
        asked.append({dialog, input});
        // Every dialog is recorded in `asked` with its input before the answer is returned.
        return QtFuture::makeReadyFuture(answers.value(dialog));
    }
    void exitApp() override { ++exits; }
};

// A viewer controller over the fake, showing an in-memory "a.pdf", in English.
class FakeViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::instance().setLanguage("en");
        auto owned = std::make_unique<FakeViewerServices>();
        // The raw pointer is taken before the move, because `owned` is empty once it is moved into
        // the controller.
        services = owned.get();
        viewer = std::make_unique<ViewerController>(std::move(owned));
        // The document is set last, after the controller holds the fake, so anything the viewer
        // asks of its services on receiving it is recorded.
        viewer->setArgs(ViewerArgs::fromBytes("a.pdf", "%PDF-bytes"));
    }

    FakeViewerServices *services = nullptr;
    std::unique_ptr<ViewerController> viewer;
};

} // namespace zuvo::test
