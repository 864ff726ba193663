/*
 * Watches one byte-array property of one object. Each change of object or property name reconnects
 * to that property's notify signal and to the object's destruction, then reads the bytes and
 * reports them at once through the callback given at construction.
 */
#include "followedbytes.h"

#include <QMetaProperty>

#include <utility>

namespace zuvo {

FollowedBytes::FollowedBytes(std::function<void(const QByteArray &)> changed, QObject *parent)
    : QObject(parent), m_changed(std::move(changed))
{
}

bool FollowedBytes::setObject(QObject *object)
{
    if (object == m_object)
        return false;
    m_object = object;
    follow();
    return true;
}

bool FollowedBytes::setPropertyName(const QString &name)
{
    if (name == m_property)
        return false;
    m_property = name;
    follow();
    return true;
}

void FollowedBytes::follow()
{
    // The old connections go before any new ones, so a replaced object's signals no longer reach
    // this.
    disconnect(m_notify);
    disconnect(m_destroyed);
    if (m_object && !m_property.isEmpty()) {
        const QMetaObject *type = m_object->metaObject();
        const int index = type->indexOfProperty(m_property.toUtf8().constData());
        if (index < 0 || type->property(index).metaType() != QMetaType::fromType<QByteArray>()) {
            qWarning("FollowedBytes: %s has no byte array property %s", type->className(), qPrintable(m_property));
        } else if (const QMetaProperty property = type->property(index); property.hasNotifySignal()) {
            // The notify signal is known only as a meta method, so it is joined to read() by meta
            // method too.
            m_notify = connect(m_object, property.notifySignal(), this,
                               staticMetaObject.method(staticMetaObject.indexOfSlot("read()")));
        }
        // Even after the type warning above, destruction is still followed, and read() then
        // reports empty bytes.
        m_destroyed = connect(m_object, &QObject::destroyed, this, [this] { m_changed({}); });
    }
    read();
}

void FollowedBytes::read()
{
    QByteArray bytes;
    if (m_object && !m_property.isEmpty()) {
        const QVariant value = m_object->property(m_property.toUtf8().constData());
        if (value.metaType() == QMetaType::fromType<QByteArray>())
            bytes = value.toByteArray();
    }
    m_changed(bytes);
}

} // namespace zuvo
