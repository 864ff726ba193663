#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class RecentFilesNotifier;
class SearchQueryNotifier;

// "/files" and "/favorites": the recent files narrowed by the shared search
// text, starred ones only for favourites. Interface thread.
class FilesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY rowsChanged)
    // Maps of recentRow(), in list order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The whole list has entries, whatever the filters leave.
    Q_PROPERTY(bool hasRecents READ hasRecents NOTIFY rowsChanged)
    // "No results for your search." while searching, else "".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
public:
    explicit FilesController(QObject *parent = nullptr); // on AppState's holders
    FilesController(RecentFilesNotifier &recents, SearchQueryNotifier &search, QObject *parent = nullptr);

    bool favoritesOnly() const { return m_favoritesOnly; }
    void setFavoritesOnly(bool only);
    QVariantList rows() const;
    bool hasRecents() const;
    QString emptyText() const;

    // Empties the whole list, starred files too, without asking.
    Q_INVOKABLE void clear();

signals:
    void rowsChanged();

private:
    RecentFilesNotifier &m_recents;
    SearchQueryNotifier &m_search;
    bool m_favoritesOnly = false;
};

} // namespace zuvo
