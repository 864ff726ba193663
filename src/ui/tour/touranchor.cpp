/*
 * Keeps a view's attached target in step: the carrier is released from the old target, handed to
 * the new one, and released on destruction.
 */
#include "touranchor.h"

namespace zuvo {

TourAnchor::TourAnchor(QObject *carrier) : QObject(carrier), m_item(qobject_cast<QQuickItem *>(carrier)) {}

TourAnchor::~TourAnchor()
{
    if (m_target)
        m_target->release(m_item);
}

void TourAnchor::setTarget(TourTarget *target)
{
    if (target == m_target)
        return;
    if (m_target)
        m_target->release(m_item);
    m_target = target;
    if (m_target && m_item)
        m_target->carry(m_item);
    emit targetChanged();
}

} // namespace zuvo
