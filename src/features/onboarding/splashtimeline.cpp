/*
 * Computes the splash's frame values from progress t: each phase rescales t to its own window,
 * clamps it to 0..1 and applies its curve.
 */
#include "splashtimeline.h"

#include <QEasingCurve>

#include <algorithm>

namespace zuvo {
namespace {

qreal clamp01(qreal v) { return std::clamp(v, 0.0, 1.0); }

qreal eased(QEasingCurve::Type type, qreal v) { return QEasingCurve(type).valueForProgress(clamp01(v)); }

} // namespace

qreal SplashTimeline::logoOpacity(qreal t) { return clamp01(t / 0.3); }

qreal SplashTimeline::logoScale(qreal t) { return 0.6 + 0.4 * eased(QEasingCurve::OutBack, t / 0.45); }

qreal SplashTimeline::wordmark(qreal t) { return eased(QEasingCurve::OutCubic, (t - 0.3) / 0.4); }

// Fades out over the last 0.18: at t 0.91 the phase is 0.5.
qreal SplashTimeline::layerOpacity(qreal t) { return 1 - eased(QEasingCurve::InCubic, (t - 0.82) / 0.18); }

} // namespace zuvo
