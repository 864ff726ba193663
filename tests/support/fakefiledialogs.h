#pragma once

#include "files/filedialogservice.h"

#include <QtCore/qfuture.h>

#include <memory>

// Answers each dialog at once with what the test set, and keeps the requests.
class FakeFileDialogs : public zuvo::FileDialogService {
public:
    std::optional<QUrl> saveAnswer;
    std::optional<QUrl> folderAnswer;
    QList<QUrl> openAnswer;

    QList<SaveRequest> saveRequests;
    QStringList folderTitles;
    QList<OpenRequest> openRequests;
    QStringList savedFolders; // written from the save's worker: read once the save is over

    int requestCount() const { return int(saveRequests.size() + folderTitles.size() + openRequests.size()); }

    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) override
    {
        saveRequests << request;
        return QtFuture::makeReadyFuture(saveAnswer);
    }
    QFuture<std::optional<QUrl>> pickFolder(const QString &title) override
    {
        folderTitles << title;
        return QtFuture::makeReadyFuture(folderAnswer);
    }
    QFuture<QList<QUrl>> openFiles(const OpenRequest &request) override
    {
        openRequests << request;
        return QtFuture::makeReadyFuture(openAnswer);
    }
    void savedInto(const QString &folder) override { savedFolders << folder; }
};

// Makes a `Fake` the dialog service (which owns it) and returns it, for the
// test to set its answers and read its requests.
template <class Fake = FakeFileDialogs>
Fake *installFakeFileDialogs()
{
    auto fake = std::make_unique<Fake>();
    Fake *installed = fake.get();
    zuvo::FileDialogService::install(std::move(fake));
    return installed;
}
