#pragma once

#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The overlay of the pixelate mode over the preview box: the zones (fractions
// of the box) stroked in red, the rectangle being dragged (box coordinates)
// in blue, 2 px wide. Interface thread.
class PixelateZonesItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList zones READ zones WRITE setZones NOTIFY zonesChanged)
    Q_PROPERTY(QRectF dragRect READ dragRect WRITE setDragRect NOTIFY dragRectChanged)
public:
    explicit PixelateZonesItem(QQuickItem *parent = nullptr);

    QVariantList zones() const { return m_zones; }
    void setZones(const QVariantList &zones);
    QRectF dragRect() const { return m_dragRect; }
    void setDragRect(const QRectF &rect);

    void paint(QPainter *painter) override;

signals:
    void zonesChanged();
    void dragRectChanged();

private:
    QVariantList m_zones;
    QRectF m_dragRect;
};

} // namespace zuvo
