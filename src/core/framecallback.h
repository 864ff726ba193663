#pragma once

#include <functional>

class QObject;
class QQuickWindow;

namespace zuvo {

// Runs `fn` once the window has drawn its next frame, so layouts have
// settled; at the next event-loop turn when there is no window. Nothing runs
// when `context` is destroyed first. Interface thread.
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> fn);

} // namespace zuvo
