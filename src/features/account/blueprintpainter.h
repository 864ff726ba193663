#pragma once

#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPainter;

namespace zuvo {

// The sign-in dialog's intro: over 5.2 s a blueprint of an app window is
// drawn line by line on the hero panel, a document is sketched and exported,
// then the blueprint fades into the panel. t runs from 0 to 1 over the whole.
namespace blueprint {

constexpr int kDurationMs = 5200;

// Progress of a phase running from a to b, clamped to 0..1.
double seg(double t, double a, double b);
// How far the hero has faded in (eased), 1 from the end on.
double fade(double t);
// The drawn fraction of the window frame's outline.
double frameDrawn(double t);
// The pen nib's opacity (0 once it has faded).
double penOpacity(double t);
// Where the pen tip is on a panel of `size`, none before the frame begins.
std::optional<QPointF> penTip(QSizeF size, double t);
// The blueprint at t, background included.
void paint(QPainter &painter, QSizeF size, double t);
// The panel's dark diagonal background alone.
void paintBackground(QPainter &painter, QSizeF size);

} // namespace blueprint

// The blueprint for one moment; repaints only when t changes.
class BlueprintPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY tChanged)
public:
    explicit BlueprintPainter(QQuickItem *parent = nullptr);
    qreal t() const { return m_t; }
    void setT(qreal t);
    void paint(QPainter *painter) override;

signals:
    void tChanged();

private:
    qreal m_t = 0;
};

// The intro's timing for the view.
class BlueprintTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int duration READ duration CONSTANT)
public:
    using QObject::QObject;
    int duration() const { return blueprint::kDurationMs; }
    Q_INVOKABLE double fade(double t) const { return blueprint::fade(t); }
};

} // namespace zuvo
