/*
 * Gives QML the recent files, narrowed by the shared search text and the favourites flag. rows,
 * hasRecents and emptyText are computed on each read. A change to the recents, the search text,
 * the language or the flag emits rowsChanged.
 */
#include "filescontroller.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "recentrows.h"

namespace zuvo {

// Only references are kept, so AppState's holders must outlive the controller.
FilesController::FilesController(QObject *parent)
    : FilesController(*AppState::instance().recentFiles(), *AppState::instance().searchQuery(), parent)
{
}

FilesController::FilesController(RecentFilesNotifier &recents, SearchQueryNotifier &search, QObject *parent)
    : QObject(parent), m_recents(recents), m_search(search)
{
    connect(&m_recents, &RecentFilesNotifier::changed, this, &FilesController::rowsChanged);
    connect(&m_search, &SearchQueryNotifier::changed, this, &FilesController::rowsChanged);
    connect(&L10n::instance(), &L10n::changed, this, &FilesController::rowsChanged);
}

void FilesController::setFavoritesOnly(bool only)
{
    if (only == m_favoritesOnly)
        return;
    m_favoritesOnly = only;
    emit rowsChanged();
}

QVariantList FilesController::rows() const
{
    return recentRows(filterRecentFiles(m_recents.files(), normalizedQuery(m_search.text()), m_favoritesOnly),
                      L10n::instance().current());
}

bool FilesController::hasRecents() const { return m_recents.count() > 0; }

QString FilesController::emptyText() const
{
    // Non-empty whenever the trimmed query is non-empty, whether or not any rows match.
    return normalizedQuery(m_search.text()).isEmpty() ? QString() : L10n::instance().current().noSearchResults();
}

void FilesController::clear() { m_recents.clear(); }

} // namespace zuvo
