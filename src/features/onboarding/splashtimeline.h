#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The intro splash's frame at progress t (0..1 over 1500 ms): pure values
// the view binds to. Every phase is clamped to 0..1 before its curve.
class SplashTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int kDurationMs = 1500;
    static constexpr int kReducedMotionDoneMs = 250;

    static SplashTimeline *create(QQmlEngine *, QJSEngine *) { return new SplashTimeline; }

    Q_INVOKABLE static qreal logoOpacity(qreal t);
    // 0.6 growing to 1 with a slight overshoot.
    Q_INVOKABLE static qreal logoScale(qreal t);
    // The wordmark's phase: its opacity; it sits (1 - w) x 12 lower.
    Q_INVOKABLE static qreal wordmark(qreal t);
    Q_INVOKABLE static qreal layerOpacity(qreal t);
    // The layer blocks pointer input while it is at least 5 % opaque.
    Q_INVOKABLE static bool blocksInput(qreal t) { return layerOpacity(t) >= 0.05; }
    Q_INVOKABLE static int duration() { return kDurationMs; }
    Q_INVOKABLE static int reducedMotionDone() { return kReducedMotionDoneMs; }
};

} // namespace zuvo
