#include "framecallback.h"

#include <QQuickWindow>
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
    window->update();
}

} // namespace zuvo
