#pragma once

#include "filedialogservice.h"

#include <functional>

class QObject;
class QQmlEngine;
class QWindow;

namespace zuvo {

// The file dialogs of QtQuick.Dialogs (the desktop's own where its platform
// theme offers one, Qt Quick's otherwise), each made for one request over
// the application window. Interface thread.
class QuickFileDialogs final : public FileDialogService {
public:
    QuickFileDialogs(QQmlEngine &engine, std::function<QWindow *()> window);

    QFuture<std::optional<QUrl>> saveFile(const SaveRequest &request) override;
    QFuture<std::optional<QUrl>> pickFolder(const QString &title) override;
    QFuture<QList<QUrl>> openFiles(const OpenRequest &request) override;

    // The dialog object of the request in progress (for tests), or null.
    QObject *openDialog() const;

private:
    QObject *create(const QByteArray &type);

    QQmlEngine &m_engine;
    std::function<QWindow *()> m_window;
};

} // namespace zuvo
