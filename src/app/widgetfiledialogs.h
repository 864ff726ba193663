#pragma once

#include "files/filedialogservice.h"

#include <QFileDialog>
#include <QPointer>

#include <functional>

class QWindow;

namespace zuvo {

class PreferenceStore;

// The file dialogs of Qt Widgets: the desktop's own where its platform theme
// or the portal offers one, else Qt's widget dialog (a name field, several
// files at once, typed paths), which takes the app's light or dark palette.
// Each is modal to the application window, which keeps painting behind it.
// Every dialog starts in the folder last used for opening or for saving,
// kept in the preferences: for saving, the last folder a save wrote into.
// Interface thread, but for savedInto.
class WidgetFileDialogs final : public FileDialogService {
public:
    // `window` gives the window the dialogs belong to (may be null);
    // `nativeDialogs` false keeps Qt's own dialog even where the desktop
    // offers one (tests).
    WidgetFileDialogs(PreferenceStore &prefs, std::function<QWindow *()> window, bool nativeDialogs = true);
    ~WidgetFileDialogs() override;

    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) override;
    QFuture<std::optional<QUrl>> pickFolder(const QString &title) override;
    QFuture<QList<QUrl>> openFiles(const OpenRequest &request) override;
    void savedInto(const QString &folder) override;

    // The dialog of the request in progress, or null (for tests).
    QFileDialog *openDialog() const { return m_open; }

    // Where a dialog starts: `remembered` while it is a folder outside the
    // kernel's pseudo file systems (/proc, /sys), else Documents, else home.
    static QString startFolder(const QString &remembered);

    static constexpr const char *kOpenFolderKey = "file_dialog_open_folder";
    static constexpr const char *kSaveFolderKey = "file_dialog_save_folder";

private:
    QFileDialog *create(const QString &title, const char *folderKey, const QString &proposedName = {});
    void remember(const char *folderKey, const QString &folder);

    PreferenceStore &m_prefs;
    std::function<QWindow *()> m_window;
    bool m_nativeDialogs;
    QPointer<QFileDialog> m_open;
    // Lives on the interface thread: a worker's savedInto is queued to it and
    // dropped once this service is gone.
    QObject m_receiver;
};

} // namespace zuvo
