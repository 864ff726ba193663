/*
 * Holds one process-wide notice that is shared with QML. show replaces the current text and
 * action; a single-shot timer dismisses notices that have no action; runAction dismisses before
 * running the action.
 */
#include "notices.h"

#include <QJSEngine>

namespace zuvo {

Notices::Notices(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShowMs);
    connect(&m_timer, &QTimer::timeout, this, &Notices::dismiss);
}

Notices &Notices::instance()
{
    static Notices *notices = new Notices(nullptr); // lives for the process
    return *notices;
}

Notices *Notices::create(QQmlEngine *, QJSEngine *)
{
    Notices *notices = &instance();
    // C++ ownership stops the QML engine from deleting a singleton that it did not create.
    QJSEngine::setObjectOwnership(notices, QJSEngine::CppOwnership);
    return notices;
}

void Notices::show(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    m_text = text;
    // A label given without an action is dropped, so the view shows no button that would do
    // nothing.
    m_actionLabel = action ? actionLabel : QString();
    m_action = std::move(action);
    m_shown = true;
    if (m_action)
        m_timer.stop();
    else
        m_timer.start();
    emit changed();
}

void Notices::dismiss()
{
    m_timer.stop();
    if (!m_shown)
        return;
    m_shown = false;
    m_action = nullptr;
    emit changed();
}

void Notices::runAction()
{
    // The action is moved out first because dismiss clears m_action. Running it after dismiss lets
    // it show a new notice that is not then cleared.
    std::function<void()> action = std::move(m_action);
    dismiss();
    if (action)
        action();
}

} // namespace zuvo
