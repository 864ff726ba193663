/*
 * Holds at most one TourSession. start keeps the steps whose target passes rectIn(context), runs
 * onDone at once when none is left, and otherwise creates a session whose close and abandon paths
 * empty the slot, signal sessionChanged and delete it later.
 */
#include "guidedtour.h"

#include <QJSEngine>
#include <QQuickItem>

namespace zuvo {

GuidedTour &GuidedTour::instance()
{
    static GuidedTour *tour = new GuidedTour; // lives for the process
    return *tour;
}

GuidedTour *GuidedTour::create(QQmlEngine *, QJSEngine *)
{
    GuidedTour *tour = &instance();
    QJSEngine::setObjectOwnership(tour, QJSEngine::CppOwnership);
    return tour;
}

void GuidedTour::start(QQuickItem *context, const QList<TourStep> &steps, std::function<void()> onDone)
{
    // A second start while one shows is dropped; its onDone is never run.
    if (m_session)
        return;
    QList<TourStep> kept;
    for (const TourStep &step : steps)
        if (step.target && step.target->rectIn(context))
            kept << step;
    if (kept.isEmpty()) {
        if (onDone)
            onDone();
        return;
    }
    auto *session = new TourSession(kept, this);
    QJSEngine::setObjectOwnership(session, QJSEngine::CppOwnership);
    session->setCloseCallback([this, session, onDone = std::move(onDone)] {
        if (m_session == session) {
            m_session = nullptr;
            emit sessionChanged(); // the layer goes
        }
        session->deleteLater();
        if (onDone)
            onDone();
    });
    connect(session, &TourSession::abandoned, this, [this, session] {
        if (m_session == session) {
            m_session = nullptr;
            emit sessionChanged();
        }
        session->deleteLater();
    });
    // Filled only after both paths are wired, so the layer reacting to sessionChanged sees a
    // session that can end.
    m_session = session;
    emit sessionChanged();
}

} // namespace zuvo
