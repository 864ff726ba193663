#pragma once

#include <QAbstractListModel>
#include <QUrlQuery>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <memory>
#include <vector>

namespace zuvo {

// The root-stack entry that frames the shell pages.
inline constexpr const char *kShellScreen = "AppShell";

// One page of a navigator: what the route table matched for a location.
struct RoutePage {
    int key = 0;          // unique per page: a new page gets a new key
    QString path;         // without the query
    QString location;     // path and query
    QString screen;       // the screen's name, e.g. "HomeScreen"
    QVariantMap screenArgs; // fixed arguments of the route (mode, favourites...)
    QVariantMap query;
    QVariant argument;    // ViewerArgs / EditorArgs for the full-window routes
    bool shell = false;   // a page inside the shell's frame
    bool animate = true;  // play the enter transition
};

// A stack of pages for a view to show; rows change one at a time so pages
// below keep their state. For a shell entry of the root stack, `shellPages`
// is the shell's own stack.
class PageStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AppRouter")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, PathRole, LocationRole, ScreenRole, ScreenArgsRole,
                QueryRole, ArgumentRole, ShellRole, AnimateRole, ShellPagesRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_pages.size()); }
    const RoutePage &at(int i) const { return m_pages[size_t(i)].page; }
    PageStackModel *shellPages(int i) const { return m_pages[size_t(i)].shellPages.get(); }
    const RoutePage &top() const { return m_pages.back().page; }

    void push(const RoutePage &page);
    void pop();
    // Drops the page at `row`; the pages above keep theirs.
    void removeAt(int row);
    void replaceTop(const RoutePage &page);
    // Leaves only `page`; keeps the bottom page (and its state) when it has
    // the same path, updating its query and argument.
    void resetTo(const RoutePage &page);

signals:
    void countChanged();

private:
    struct Entry {
        RoutePage page;
        std::unique_ptr<PageStackModel> shellPages;
    };
    Entry makeEntry(const RoutePage &page);
    std::vector<Entry> m_pages;
};

} // namespace zuvo
