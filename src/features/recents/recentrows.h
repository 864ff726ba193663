#pragma once

#include "core/clock.h"
#include "core/recentfiles.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

class AppLocalizations;

// The shared search text as screens compare it: trimmed, lower case.
QString normalizedQuery(const QString &text);
// The files in list order, starred ones only when asked, whose display name
// contains `query` (already normalised; empty keeps all).
QList<RecentFile> filterRecentFiles(const QList<RecentFile> &files, const QString &query, bool favoritesOnly);
// One row for the views: path, name, favorite and meta ("<relative> · <size>").
QVariantMap recentRow(const RecentFile &file, const AppLocalizations &texts, const Clock &clock = Clock::system());
QVariantList recentRows(const QList<RecentFile> &files, const AppLocalizations &texts,
                        const Clock &clock = Clock::system());

// Helpers of the recent-file views. Interface thread.
class RecentRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static RecentRows *create(QQmlEngine *, QJSEngine *) { return new RecentRows; }

    // A page thumbnail's resolution cap: 160 dpi above 60 wide, else 80.
    Q_INVOKABLE static qreal thumbDpiCap(qreal width) { return width > 60 ? 160 : 80; }
    // Checked on the interface thread each time a thumbnail is rebuilt: a stat, no engine work.
    Q_INVOKABLE static bool fileExists(const QString &path);
};

} // namespace zuvo
