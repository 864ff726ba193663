/*
 * Paints a dim cover over the whole item with a rounded hole at m_shown, outlined in white.
 * setHole sets the target m_hole; the first hole, or any while animate is off, jumps there,
 * otherwise a linear animation of kMoveMs moves m_shown toward it through show, which repaints.
 */
#include "spotlightpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace zuvo {

SpotlightPainter::SpotlightPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_move(new QVariantAnimation(this))
{
    setAntialiasing(true);
    m_move->setDuration(kMoveMs);
    m_move->setEasingCurve(QEasingCurve::Linear);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { show(v.toRectF()); });
}

void SpotlightPainter::setHole(const QRectF &hole)
{
    // m_placed lets the very first call place even a rect equal to the default one.
    if (hole == m_hole && m_placed)
        return;
    m_hole = hole;
    emit holeChanged();
    m_move->stop();
    if (!m_placed || !m_animate) {
        m_placed = true;
        show(hole);
        return;
    }
    // Starting from m_shown, a hole moved again mid-flight goes on from where it stands.
    m_move->setStartValue(m_shown); // from wherever it is now
    m_move->setEndValue(hole);
    m_move->start();
}

void SpotlightPainter::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    if (!animate && m_move->state() == QAbstractAnimation::Running) {
        m_move->stop();
        show(m_hole);
    }
    emit animateChanged();
}

void SpotlightPainter::show(const QRectF &hole)
{
    if (hole == m_shown)
        return;
    m_shown = hole;
    emit shownHoleChanged();
    update();
}

void SpotlightPainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath hole;
    hole.addRoundedRect(m_shown, kRadius, kRadius);
    QPainterPath dim;
    dim.addRect(QRectF(0, 0, width(), height()));
    // The hole is subtracted from the fill, so only it stays clear.
    painter->fillPath(dim.subtracted(hole), QColor(0, 0, 0, 0xB3));
    if (m_shown.isEmpty())
        return; // shrunk to a point: the whole view is dimmed
    painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(hole);
}

} // namespace zuvo
