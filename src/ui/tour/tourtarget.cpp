/*
 * Tracks which view carries a tour key and measures it. carry replaces any earlier carrier,
 * release clears only the current one, and rectIn maps the carrier's box into an item or the
 * scene.
 */
#include "tourtarget.h"

#include <QQuickWindow>

namespace zuvo {

TourTarget::TourTarget(QString label, QObject *parent) : QObject(parent), m_label(std::move(label)) {}

void TourTarget::carry(QQuickItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    emit itemChanged();
}

void TourTarget::release(const QQuickItem *item)
{
    if (!m_item || m_item.data() != item)
        return;
    m_item = nullptr;
    emit itemChanged();
}

std::optional<QRectF> TourTarget::rectIn(const QQuickItem *space) const
{
    const QQuickItem *item = m_item.data();
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return std::nullopt;
    const QRectF box(0, 0, item->width(), item->height());
    if (!space)
        return item->mapRectToScene(box);
    // Items on different windows share no coordinates.
    if (space->window() != item->window())
        return std::nullopt;
    return item->mapRectToItem(space, box);
}

} // namespace zuvo
