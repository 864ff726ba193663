/*
 * Turns recent-file records into the maps the lists show. Files are kept by favourite and by a
 * case-insensitive name match. Each kept file becomes one map with its path, name, favourite flag
 * and a "relative time · size" line.
 */
#include "recentrows.h"

#include "l10n/applocalizations.h"
#include "core/formatting.h"

#include <QFileInfo>

namespace zuvo {

// With the query normalized and the names lowered, "  PDF " becomes "pdf" and matches
// "Report.PDF".
QString normalizedQuery(const QString &text) { return text.trimmed().toLower(); }

QList<RecentFile> filterRecentFiles(const QList<RecentFile> &files, const QString &query, bool favoritesOnly)
{
    QList<RecentFile> kept;
    // An empty query keeps every file; favoritesOnly keeps only starred ones.
    for (const RecentFile &f : files)
        if ((!favoritesOnly || f.favorite) && (query.isEmpty() || f.name.toLower().contains(query)))
            kept << f;
    return kept;
}

QVariantMap recentRow(const RecentFile &file, const AppLocalizations &texts, const Clock &clock)
{
    return {{QStringLiteral("path"), file.path},
            {QStringLiteral("name"), file.name},
            {QStringLiteral("favorite"), file.favorite},
            {QStringLiteral("meta"), formatRelative(texts, file.openedAt, clock) + QStringLiteral(" · ")
                                         + formatBytes(file.size)}};
}

QVariantList recentRows(const QList<RecentFile> &files, const AppLocalizations &texts, const Clock &clock)
{
    QVariantList rows;
    for (const RecentFile &f : files)
        rows << recentRow(f, texts, clock);
    return rows;
}

bool RecentRows::fileExists(const QString &path)
{
    const QFileInfo info(path);
    // An empty path, a missing file or a directory gives false.
    return !path.isEmpty() && info.exists() && info.isFile();
}

} // namespace zuvo
