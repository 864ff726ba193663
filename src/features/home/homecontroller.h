#pragma once

#include "ui/tour/tourstep.h"
#include "features/tools/toolcatalog.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class RecentFile;
class RecentFilesNotifier;
class SearchQueryNotifier;

// Home ("/"): the quick tools and recent files narrowed by the shared search
// text, the continue card, the drop target, and the start of the guided
// tour. Interface thread.
class HomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool searching READ searching NOTIFY contentChanged)
    // ToolEntry values matching the query, catalog order.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY contentChanged)
    // recentRow() maps: the first kRecentRows matching files, newest first.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY contentChanged)
    // The newest file's row while not searching; empty when there is none.
    Q_PROPERTY(QVariantMap continueRow READ continueRow NOTIFY contentChanged)
    Q_PROPERTY(bool hasContinue READ hasContinue NOTIFY contentChanged)
    // The recent list's empty text: "No results for your search." while searching.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY contentChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    // The home view; the tour starts only while it is shown.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    static constexpr int kRecentRows = 5;
    static constexpr int kTourDelayMs = 900;

    explicit HomeController(QObject *parent = nullptr); // on AppState's holders
    HomeController(RecentFilesNotifier &recents, SearchQueryNotifier &search, QObject *parent = nullptr);

    // Entries whose title contains the normalised query.
    static QList<ToolEntry> matchingTools(const QList<ToolEntry> &catalog, const QString &query);
    // Quick-tool columns: 3 narrow; wide 4, or 5 from 1000 available.
    Q_INVOKABLE static int toolColumns(bool wide, qreal width) { return !wide ? 3 : width >= 1000 ? 5 : 4; }
    Q_INVOKABLE static qreal tileWidth(qreal width, int columns) { return (width - (columns - 1) * 12) / columns; }

    bool searching() const;
    QVariantList tools() const;
    QVariantList recentRows() const;
    QVariantMap continueRow() const;
    bool hasContinue() const { return !continueRow().isEmpty(); }
    QString emptyText() const;
    bool dragging() const { return m_dragging; }

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The tour's five steps in the active language.
    static QList<TourStep> tourSteps();
    // Starts the guided tour 900 ms from now when the first-run pages are
    // done and the tour is not, unless home has gone or a tour shows by
    // then. Called after home's first frame and by the flag and request
    // listeners.
    Q_INVOKABLE void maybeStartTour();

    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragLeft();
    // Clears dragging; opens the chosen PDF while `view` is still shown.
    Q_INVOKABLE void drop(const QList<QUrl> &urls, QQuickItem *view);

signals:
    void contentChanged();
    void draggingChanged();
    void viewChanged();

private:
    QString query() const;
    void setDragging(bool dragging);

    RecentFilesNotifier &m_recents;
    SearchQueryNotifier &m_search;
    bool m_dragging = false;
    QPointer<QQuickItem> m_view;
};

} // namespace zuvo
