#pragma once

#include "filedialogservice.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zuvo {

// A file the user picked: its name, its path (empty when the system gave
// none, as for a Qt resource) and its bytes, read only when asked for.
struct PickedFile {
    QString name;
    QString path;
    QUrl url;

    // Reads the whole file; throws std::runtime_error when it cannot.
    QByteArray readBytes() const;
};

// The open-file picker of every tool: the system's open dialog "Select
// File" with one file-type choice, existing files only. Interface thread.
class FileChooser {
public:
    enum class FileType { custom, image };

    explicit FileChooser(FileDialogService &dialogs) : m_dialogs(dialogs) {}

    // Qt's filter for the choice, in words in the interface language: "PDF
    // files (*.pdf)" for `allowedExtensions` (no dot) of one kind, "Supported
    // files (...)" for several kinds, "Images (...)" for images, "All files
    // (*)" for no extension at all.
    static QString nameFilter(FileType type, const QStringList &allowedExtensions);

    // The chosen file, or none when cancelled.
    QFuture<std::optional<PickedFile>> pickFile(FileType type, const QStringList &allowedExtensions);
    // The chosen files; empty when cancelled.
    QFuture<QList<PickedFile>> pickFiles(FileType type, const QStringList &allowedExtensions);

private:
    FileDialogService &m_dialogs;
};

} // namespace zuvo
