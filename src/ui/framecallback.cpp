/*
 * Defers a callback until after the next drawn frame: it waits once for the window's frameSwapped,
 * then queues the callback on context's thread with a zero timer, or uses that zero timer alone
 * when there is no exposed window.
 */
#include "framecallback.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <QTimer>

namespace zuvo {

void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> fn)
{
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, context, std::move(fn));
        return;
    }
    // frameSwapped may come from the render thread: hop back before running.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [context, fn = std::move(fn)] { QTimer::singleShot(0, context, fn); }, Qt::SingleShotConnection);
    // Asking for a new frame makes sure a frameSwapped comes even when nothing else changes.
    window->update();
}

void afterFirstFrame(QQuickItem *view, QObject *context, std::function<void()> fn)
{
    if (view && !view->window()) {
        // Shared so the handler can disconnect itself once a real window arrives; a change to no
        // window keeps it waiting.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view, &QQuickItem::windowChanged, context,
                                       [context, connection, fn = std::move(fn)](QQuickWindow *window) {
                                           if (!window)
                                               return;
                                           QObject::disconnect(*connection);
                                           afterNextFrame(window, context, fn);
                                       });
        return;
    }
    afterNextFrame(view ? view->window() : nullptr, context, std::move(fn));
}

} // namespace zuvo
