/*
 * Feeds the home page. Every list getter rebuilds from the recents, the shared search text and the
 * active language on each read, and a change to any of those three fires contentChanged so QML
 * reads them again. The default constructor also listens to the onboarding flag and to tour
 * requests and passes both to maybeStartTour, which waits kTourDelayMs and rechecks before
 * starting the guided tour. Drops clear the dragging state and open the first dropped PDF.
 */
#include "homecontroller.h"

#include "l10n/applocalizations.h"
#include "core/appstate.h"
#include "files/droppedfiles.h"
#include "ui/framecallback.h"
#include "ui/tour/guidedtour.h"
#include "ui/tour/tourtargets.h"
#include "features/recents/recentrows.h"
#include "features/shell/openactions.h"

#include <QQuickWindow>
#include <QTimer>

namespace zuvo {

HomeController::HomeController(QObject *parent)
    : HomeController(*AppState::instance().recentFiles(), *AppState::instance().searchQuery(), parent)
{
    AppState &state = AppState::instance();
    // Finishing onboarding can start the tour, but clearing the flag never stops one.
    connect(state.onboardingDone(), &FlagNotifier::changed, this, [this] {
        if (AppState::instance().onboardingDone()->value())
            maybeStartTour();
    });
    connect(state.tourRequest(), &TourRequestNotifier::changed, this, [this] {
        // The request waits for the next frame of home's window. With no view the window is null,
        // and maybeStartTour then returns early anyway.
        afterNextFrame(m_view ? m_view->window() : nullptr, this, [this] { maybeStartTour(); });
    });
}

HomeController::HomeController(RecentFilesNotifier &recents, SearchQueryNotifier &search, QObject *parent)
    : QObject(parent), m_recents(recents), m_search(search)
{
    connect(&m_recents, &RecentFilesNotifier::changed, this, &HomeController::contentChanged);
    connect(&m_search, &SearchQueryNotifier::changed, this, &HomeController::contentChanged);
    connect(&L10n::instance(), &L10n::changed, this, &HomeController::contentChanged);
}

QList<ToolEntry> HomeController::matchingTools(const QList<ToolEntry> &catalog, const QString &query)
{
    QList<ToolEntry> kept;
    for (const ToolEntry &e : catalog)
        if (query.isEmpty() || e.title.toLower().contains(query))
            kept << e;
    return kept;
}

QString HomeController::query() const { return normalizedQuery(m_search.text()); }

bool HomeController::searching() const { return !query().isEmpty(); }

QVariantList HomeController::tools() const
{
    QVariantList list;
    for (const ToolEntry &e : matchingTools(buildToolCatalog(L10n::instance().current()), query()))
        list << QVariant::fromValue(e);
    return list;
}

QVariantList HomeController::recentRows() const
{
    // The recents are filtered by the query first and then cut to the first kRecentRows. mid()
    // simply returns fewer rows when fewer files match.
    return zuvo::recentRows(filterRecentFiles(m_recents.files(), query(), false).mid(0, kRecentRows),
                            L10n::instance().current());
}

QVariantMap HomeController::continueRow() const
{
    // The continue card hides while searching, so it never shows a file the search would exclude.
    if (searching() || m_recents.files().isEmpty())
        return {};
    return recentRow(m_recents.files().first(), L10n::instance().current());
}

QString HomeController::emptyText() const
{
    return searching() ? L10n::instance().current().noSearchResults() : QString();
}

void HomeController::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

void HomeController::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

QList<TourStep> HomeController::tourSteps()
{
    const AppLocalizations &t = L10n::instance().current();
    return {
        {TourTargets::openPdf(), t.tourOpenPdfTitle(), t.tourOpenPdfText()},
        {TourTargets::tools(), t.tourToolsTitle(), t.tourToolsText()},
        {TourTargets::images(), t.tourImagesTitle(), t.tourImagesText()},
        {TourTargets::menu(), t.tourMenuTitle(), t.tourMenuText()},
        {TourTargets::settings(), t.tourSettingsTitle(), t.tourSettingsText()},
    };
}

void HomeController::maybeStartTour()
{
    AppState &state = AppState::instance();
    // These checks run before the wait so a trigger that cannot lead to a tour starts no timer.
    if (!m_view || !state.onboardingDone()->value() || state.tourDone()->value())
        return;
    // The flags are read before the wait and the slot after it, so two
    // triggers close together start one tour; the done flag is read again so
    // a tour skipped within the wait is not shown twice. The timer dies with
    // home.
    QTimer::singleShot(kTourDelayMs, this, [this] {
        if (!m_view || !m_view->isVisible() || GuidedTour::instance().isShowing()
            || AppState::instance().tourDone()->value())
            return;
        // The done flag is held by a QPointer, so the callback does nothing if the flag object is
        // gone by the time the tour ends.
        GuidedTour::instance().start(m_view, tourSteps(), [done = QPointer(AppState::instance().tourDone())] {
            if (done) // Skip, Done and a lost target all count as seen
                done->set(true);
        });
    });
}

void HomeController::dragEntered() { setDragging(true); }

void HomeController::dragLeft() { setDragging(false); }

void HomeController::drop(const QList<QUrl> &urls, QQuickItem *view)
{
    setDragging(false);
    // Only local files with the "pdf" extension are kept. If several are dropped, the first is
    // opened and the rest are ignored.
    const QStringList pdfs = droppedLocalFiles(urls, {QStringLiteral("pdf")});
    // A drop on a view that is no longer shown opens nothing, though dragging has already been
    // cleared above.
    if (pdfs.isEmpty() || !view || !view->isVisible())
        return;
    OpenActions::instance().openPdfPath(view, pdfs.first());
}

} // namespace zuvo
