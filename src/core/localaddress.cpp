/*
 * Decides whether an address falls in a local, private or reserved range by checking fixed IPv4
 * and IPv6 subnet lists. It also turns a host string into addresses and hands them to a callback.
 * Literal addresses skip DNS and call back at once. Names are looked up asynchronously, tied to
 * the given context object.
 */
#include "localaddress.h"

#include <QHostInfo>
#include <QObject>

namespace zuvo {

bool isLocalAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped); // also ::ffff:a.b.c.d
    if (mapped) {
        static const QList<QPair<QHostAddress, int>> localNets{
            QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
            QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
            QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
            QHostAddress::parseSubnet(QStringLiteral("192.0.0.0/24")),
            QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
            QHostAddress::parseSubnet(QStringLiteral("198.18.0.0/15")),
            QHostAddress::parseSubnet(QStringLiteral("224.0.0.0/3")), // multicast, reserved, broadcast
        };
        // Rebuilding the address from the bare 32-bit value drops any IPv6 wrapping, so isInSubnet
        // compares it against the IPv4 nets.
        const QHostAddress plain(v4);
        for (const auto &[net, bits] : localNets)
            if (plain.isInSubnet(net, bits))
                return true;
        return false;
    }
    // A null or unparsable address reaches this line too, so it counts as local.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return true; // not an IP address at all: nothing to allow
    static const QList<QPair<QHostAddress, int>> localNets{
        QHostAddress::parseSubnet(QStringLiteral("::/128")),
        QHostAddress::parseSubnet(QStringLiteral("::1/128")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
        QHostAddress::parseSubnet(QStringLiteral("fec0::/10")),
        QHostAddress::parseSubnet(QStringLiteral("ff00::/8")),
    };
    QHostAddress plain = address;
    // Clearing the scope id lets an address such as fe80::1%eth0 be compared by its bits alone.
    plain.setScopeId({});
    for (const auto &[net, bits] : localNets)
        if (plain.isInSubnet(net, bits))
            return true;
    return false;
}

void lookUpHost(const QString &host, QObject *context, std::function<void(const QList<QHostAddress> &)> then)
{
    QHostAddress literal;
    // For a literal IPv4 or IPv6 string, `then` runs synchronously, before this function returns.
    if (literal.setAddress(host)) {
        then({literal});
        return;
    }
    QHostInfo::lookupHost(host, context, [then = std::move(then)](const QHostInfo &info) {
        // A failed lookup passes an empty list, so callers see no addresses instead of an error.
        then(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
    });
}

} // namespace zuvo
