/*
 * Remembers a success message and where the router was, then asks the view to open the dialog;
 * startAgain later replaces the page with that remembered location.
 */
#include "saveddialogcontroller.h"

#include "core/approuter.h"

#include <QJSEngine>
#include <QQuickItem>

namespace zuvo {

SavedDialogController::SavedDialogController(AppRouter &router, QObject *parent)
    : QObject(parent), m_router(router)
{
}

SavedDialogController &SavedDialogController::instance()
{
    static auto *controller = new SavedDialogController(AppRouter::instance()); // lives for the process
    return *controller;
}

SavedDialogController *SavedDialogController::create(QQmlEngine *, QJSEngine *)
{
    SavedDialogController *controller = &instance();
    // Kept in C++ hands so the QML engine never deletes the process-wide instance.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void SavedDialogController::show(QQuickItem *view, const QString &message)
{
    if (!view || !view->isVisible())
        return;
    // A medium haptic tap belongs here; desktops have no haptics.
    const QString path = m_router.path();
    // Example: "/merge" with no argument is offered; "/", any "/viewer…" path, or a page opened
    // with a valid argument is not.
    m_offerStartAgain = !m_router.argument().isValid() && path != QLatin1String("/")
                        && !path.startsWith(QLatin1String("/viewer"));
    m_location = m_router.location();
    m_message = message;
    emit openRequested();
}

void SavedDialogController::startAgain()
{
    if (m_offerStartAgain)
        m_router.replace(m_location);
}

void showSaved(QQuickItem *view, const QString &message) { SavedDialogController::instance().show(view, message); }

} // namespace zuvo
