#pragma once

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace zuvo {

// Runs `fn` once the window has drawn its next frame, so layouts have
// settled; at the next event-loop turn when there is no window. Nothing runs
// when `context` is destroyed first. Interface thread.
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> fn);

// The same for a view that may not be in its window yet (a page is put into
// its window after it is built): waits for the window, then its next frame.
void afterFirstFrame(QQuickItem *view, QObject *context, std::function<void()> fn);

} // namespace zuvo
