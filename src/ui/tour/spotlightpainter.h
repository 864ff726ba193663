#pragma once

#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QVariantAnimation;

namespace zuvo {

// The tour's dimming: black at 70 % over everything but a rounded hole,
// outlined in white. A new hole is reached by moving each edge linearly
// over 280 ms when `animate` is set; the first hole is taken at once.
class SpotlightPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY holeChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY animateChanged)
    // Where the hole is drawn now, on its way to `hole`.
    Q_PROPERTY(QRectF shownHole READ shownHole NOTIFY shownHoleChanged)
public:
    static constexpr int kMoveMs = 280;
    static constexpr qreal kRadius = 14;

    explicit SpotlightPainter(QQuickItem *parent = nullptr);

    QRectF hole() const { return m_hole; }
    void setHole(const QRectF &hole);
    bool animate() const { return m_animate; }
    void setAnimate(bool animate);
    QRectF shownHole() const { return m_shown; }

    void paint(QPainter *painter) override;

signals:
    void holeChanged();
    void animateChanged();
    void shownHoleChanged();

private:
    void show(const QRectF &hole);

    QRectF m_hole;
    QRectF m_shown;
    bool m_placed = false;
    bool m_animate = true;
    QVariantAnimation *m_move;
};

} // namespace zuvo
