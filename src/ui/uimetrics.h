#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zuvo {

// The window as the interface sees it. On windows at least 900 logical
// pixels wide everything is laid out at size / 0.87 and shown at 87 %, so
// width tests below the scaler see the enlarged width. Interface thread.
class UiMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal scale READ scale NOTIFY changed)
    Q_PROPERTY(qreal width READ width NOTIFY changed)   // as laid out
    Q_PROPERTY(qreal height READ height NOTIFY changed)
    Q_PROPERTY(bool wide READ isWideLayout NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // A low-end device: lists of pictures keep no decoded copies around.
    Q_PROPERTY(bool lowEnd READ lowEnd NOTIFY lowEndChanged)
public:
    static UiMetrics &instance();
    static UiMetrics *create(QQmlEngine *, QJSEngine *);

    static constexpr qreal kDesktopScale = 0.87;
    static constexpr qreal kWideWidth = 900;

    // Pure: the scale and laid-out size for a real window size.
    static qreal scaleFor(const QSizeF &window) { return window.width() >= kWideWidth ? kDesktopScale : 1.0; }
    static QSizeF layoutSize(const QSizeF &window) { return window / scaleFor(window); }

    qreal scale() const { return scaleFor(m_window); }
    qreal width() const { return layoutSize(m_window).width(); }
    qreal height() const { return layoutSize(m_window).height(); }
    // Wide layout: the laid-out width is at least 900.
    bool isWideLayout() const { return width() >= kWideWidth; }
    bool reduceMotion() const { return m_reduceMotion; }
    bool lowEnd() const { return m_lowEnd; }

    Q_INVOKABLE void setWindowSize(qreal width, qreal height);
    void setReduceMotion(bool reduce);
    void setLowEnd(bool lowEnd);

signals:
    void changed();
    void reduceMotionChanged();
    void lowEndChanged();

private:
    UiMetrics() = default;
    QSizeF m_window{1280, 820};
    bool m_reduceMotion = false;
    bool m_lowEnd = false;
};

} // namespace zuvo
