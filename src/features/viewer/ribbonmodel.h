#pragma once

#include "viewercontroller.h" // a property type must be complete for moc

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zuvo {

class AppLocalizations;

// What the ribbon's commands do. The app's is the viewer controller; tests
// record the calls.
class RibbonActions {
public:
    virtual ~RibbonActions() = default;
    virtual void zoomBy(bool up) = 0;
    virtual void fitPage() = 0;
    virtual void fitWidth() = 0;
    virtual void enterFullScreen() = 0;
    virtual void goToPage(int page) = 0;
    virtual void setLayoutMode(int mode) = 0;
    virtual void toggleLeftPanel() = 0;
    virtual void toggleToolsPanel() = 0;
    virtual void showBookmarksPanel() = 0;
    virtual void focusSearch() = 0;
    virtual void openEditor(const QString &tool) = 0;
    virtual void openToolWithDocument(const QString &route) = 0;
    virtual void share() = 0;
    virtual void print() = 0;
    virtual void saveCopy() = 0;
    virtual void countWords() = 0;
    virtual void showBookmarks() = 0;
    virtual void openFileMenu() = 0;
};

// The viewer state the commands' enabled and active states follow.
struct RibbonState {
    int currentPage = 1;
    int pageCount = 0;
    int layoutMode = 0;
    bool leftPanelOpen = true;
    bool toolsPanelOpen = true;
};

// A command without an action is disabled.
struct RibbonCommand {
    QString icon;
    QString label;
    std::function<void()> action;
    bool active = false;
    QColor accent; // invalid: none
    bool enabled() const { return bool(action); }
};

struct RibbonGroup {
    QList<RibbonCommand> commands;
};

struct RibbonTab {
    QString label;
    QList<RibbonGroup> groups;
};

// The whole table in the language of `messages`: 10 tabs, 25 groups, 77
// commands. The actions borrow `actions`, which must outlive the table.
QList<RibbonTab> deskTabs(const AppLocalizations &messages, const RibbonState &state, RibbonActions &actions);

// The ribbon of one viewer: the table rebuilt whenever the viewer's state or
// the language changes, as plain values for the view. Interface thread.
class RibbonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zuvo::ViewerController *viewer READ viewer WRITE setViewer NOTIFY viewerChanged)
    // [{label, groups: [[{icon, label, enabled, active, accent}]]}]
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
public:
    explicit RibbonModel(QObject *parent = nullptr);
    ~RibbonModel() override;

    ViewerController *viewer() const { return m_viewer; }
    void setViewer(ViewerController *viewer);
    QVariantList tabs() const;
    const QList<RibbonTab> &table() const { return m_tabs; }

    // Runs the command; a disabled one or an index outside the table does nothing.
    Q_INVOKABLE void run(int tab, int group, int command);

signals:
    void viewerChanged();
    void tabsChanged();

private:
    void rebuild();

    QPointer<ViewerController> m_viewer;
    std::unique_ptr<RibbonActions> m_actions;
    QList<RibbonTab> m_tabs;
    QList<QMetaObject::Connection> m_connections;
};

// The viewer's own commands behind the ribbon and the tools panel.
std::unique_ptr<RibbonActions> makeViewerRibbonActions(ViewerController &viewer);

} // namespace zuvo
