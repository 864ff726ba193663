/*
 * Draws the pixelate overlay. Each zone is a rectangle in fractions of the item, so it is scaled
 * by the current width and height and stroked red. The drag rectangle is already in item
 * coordinates and is stroked blue on top only when it is not empty. Setters ignore equal values;
 * otherwise they notify and repaint.
 */
#include "pixelatezonesitem.h"

#include <QPainter>
#include <QPen>

namespace zuvo {

PixelateZonesItem::PixelateZonesItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Zones are stored as fractions, so any resize changes where they land and needs a repaint.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void PixelateZonesItem::setZones(const QVariantList &zones)
{
    if (zones == m_zones)
        return;
    m_zones = zones;
    emit zonesChanged();
    update();
}

void PixelateZonesItem::setDragRect(const QRectF &rect)
{
    if (rect == m_dragRect)
        return;
    m_dragRect = rect;
    emit dragRectChanged();
    update();
}

void PixelateZonesItem::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const double w = width();
    const double h = height();
    painter->setPen(QPen(QColor(0xE5, 0x20, 0x2A), 2));
    for (const QVariant &zone : m_zones) {
        const QRectF f = zone.toRectF();
        // For example, a zone (0.25, 0.5, 0.5, 0.25) on a 400×200 item is drawn at (100, 100) and
        // is 200×50.
        painter->drawRect(QRectF(f.left() * w, f.top() * h, f.width() * w, f.height() * h));
    }
    if (!m_dragRect.isEmpty()) {
        painter->setPen(QPen(QColor(0x2D, 0x62, 0xD9), 2));
        painter->drawRect(m_dragRect);
    }
}

} // namespace zuvo
