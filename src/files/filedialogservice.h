#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace zuvo {

// The system's file dialogs, asked one request at a time. Each answer comes
// back on the interface thread; a cancel is an empty answer, never an error.
// The application installs Qt Widgets' dialogs, tests a fake.
class FileDialogService {
public:
    struct SaveRequest {
        QString title;
        QString nameFilter;    // Qt syntax: "PDF files (*.pdf)"
        QString proposedName;
        QString defaultSuffix; // without the dot; given to names typed without one
    };
    struct OpenRequest {
        QString title;
        QString nameFilter;
        bool multiple = false;
    };

    virtual ~FileDialogService() = default;

    // Save-as: asks before it accepts an existing file. The chosen file, or none.
    virtual QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) = 0;
    // The chosen folder, or none.
    virtual QFuture<std::optional<QUrl>> pickFolder(const QString &title) = 0;
    // Existing files only; empty when cancelled.
    virtual QFuture<QList<QUrl>> openFiles(const OpenRequest &request) = 0;
    // Files chosen through saveFile or pickFolder were written into `folder`:
    // later save dialogs start there. Any thread; never throws.
    virtual void savedInto(const QString &folder) = 0;

    // The service the application installed; logic_error when there is none.
    static FileDialogService &current();
    static void install(std::unique_ptr<FileDialogService> service);
};

} // namespace zuvo
