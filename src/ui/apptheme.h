#pragma once

#include "zuvocolors.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The active theme for the views: the palette (animated over 200 ms between
// light and dark unless motion is reduced) and the text sizes. Interface thread.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zuvo::ZuvoColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    // The focus ring's inner edge inside its `info` outline: white or near
    // black, whichever stands out more from `info`. One of the two edges
    // stands out from any fill the ring surrounds, the red ones too.
    Q_PROPERTY(QColor focusHalo READ focusHalo NOTIFY colorsChanged)
    // Text styles: pixel sizes and weights.
    Q_PROPERTY(int headlineSize MEMBER m_headlineSize CONSTANT)
    Q_PROPERTY(int titleLargeSize MEMBER m_titleLargeSize CONSTANT)
    Q_PROPERTY(int titleMediumSize MEMBER m_titleMediumSize CONSTANT)
    Q_PROPERTY(int bodySize MEMBER m_bodySize CONSTANT)
    Q_PROPERTY(int bodySmallSize MEMBER m_bodySmallSize CONSTANT)
    Q_PROPERTY(int labelSmallSize MEMBER m_labelSmallSize CONSTANT)
public:
    static AppTheme &instance();
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    const ZuvoColors &colors() const { return m_colors; }
    bool dark() const { return m_dark; }
    QColor focusHalo() const;

    // Switches to the dark or light palette; animated unless `animate` is false.
    void setDark(bool dark, bool animate);

    static constexpr int kThemeAnimationMs = 200;

signals:
    void colorsChanged();
    void darkChanged();

private:
    AppTheme();

    ZuvoColors m_colors = ZuvoColors::light();
    ZuvoColors m_from;
    bool m_dark = false;
    QVariantAnimation m_animation;
    int m_headlineSize = 26, m_titleLargeSize = 18, m_titleMediumSize = 16, m_bodySize = 14,
        m_bodySmallSize = 13, m_labelSmallSize = 12;
};

} // namespace zuvo
