/*
 * Reads the desktop's colour scheme and animation preference from the freedesktop settings portal
 * over the session D-Bus. It reads each once in the constructor, waiting up to half a second for
 * each, and then follows the portal's SettingChanged signal. If the bus is not connected, nothing
 * is read or subscribed, and a failed read leaves that value as it was. onSettingChanged updates
 * only the value whose group and key match and emits changed just for those two keys.
 */
#include "desktopsettings.h"
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace zuvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Read answers a variant that wraps the value in another variant.
QVariant unwrap(QVariant v)
{
    // This loops because the value may be wrapped more than once, and it stops at the first value
    // that is no longer a D-Bus variant.
    while (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<QVariant> readSetting(const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << group << key;
    // This blocks for at most 500 ms. An error reply, a timeout or a reply without arguments all
    // give nullopt, so the caller keeps its current value.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().first());
}

} // namespace

PortalDesktopSettings::PortalDesktopSettings(QObject *parent) : DesktopSettings(parent)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    // A color-scheme of 1 counts as dark, and any other number counts as not dark.
    if (auto scheme = readSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")))
        m_dark = scheme->toUInt() == 1;
    if (auto animations = readSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")))
        m_animations = animations->toBool();
    // The slot is named by its string signature, so its parameter types must match the signal's
    // arguments exactly, or the connection is not made.
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                                          SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalDesktopSettings::onSettingChanged(const QString &group, const QString &key,
                                             const QDBusVariant &value)
{
    const QVariant v = unwrap(value.variant());
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        m_dark = v.toUInt() == 1;
    else if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
        m_animations = v.toBool();
    else
        return;
    // This is reached only when one of the two watched keys changed. Other portal settings return
    // above without a signal.
    emit changed();
}

} // namespace zuvo
