#pragma once

#include "core/recentfiles.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The recent files whose name contains `filter`, ignoring letter case; all
// of them for an empty filter. Paths are not searched.
QList<RecentFile> filterRecentFiles(const QList<RecentFile> &files, const QString &filter);

// The File menu's own state, made each time the menu opens: the pane shown
// and the filter of the recent files, whose rows follow the list's changes.
// Interface thread.
class FileMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pane READ pane WRITE setPane NOTIFY paneChanged) // 0 open, 1 properties
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY rowsChanged)
    Q_PROPERTY(zuvo::RecentFilesNotifier *recentFiles READ recentFiles WRITE setRecentFiles NOTIFY rowsChanged)
    // {name, path, size} with the size already written out.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    enum Pane { Open = 0, Properties = 1 };
    Q_ENUM(Pane)
    using QObject::QObject;

    int pane() const { return m_pane; }
    void setPane(int pane);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    RecentFilesNotifier *recentFiles() const { return m_recentFiles; }
    void setRecentFiles(RecentFilesNotifier *files);
    QVariantList rows() const;

signals:
    void paneChanged();
    void rowsChanged();

private:
    int m_pane = Open;
    QString m_filter;
    QPointer<RecentFilesNotifier> m_recentFiles;
};

} // namespace zuvo
