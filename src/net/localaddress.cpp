/*
 * Decides whether an IP address belongs to this machine or its private networks, and resolves host
 * names for callers that then check each address. isLocalAddress sorts by protocol. IPv4 goes
 * straight to the IPv4 subnet table. IPv6 is matched against its own table first, and if it embeds
 * an IPv4 address it is judged by that address through the same IPv4 table. lookUpHost answers
 * literals at once and otherwise passes on the resolver's answer, with failures as an empty list.
 */
#include "localaddress.h"

#include <QHostInfo>
#include <QObject>

#include <algorithm>
#include <optional>

namespace zuvo {

namespace {

bool isLocalIPv4(quint32 v4)
{
    // Built once on the first call, since function-local static initialisation is thread-safe, and
    // only read afterwards, so concurrent callers share it.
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
    const QHostAddress plain(v4);
    for (const auto &[net, bits] : localNets)
        if (plain.isInSubnet(net, bits))
            return true;
    return false;
}

quint32 ipv4At(const Q_IPV6ADDR &bytes, int offset)
{
    // Reads four bytes big-endian into one number: c0 a8 01 02 gives 0xC0A80102, which is
    // 192.168.1.2.
    return quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16 | quint32(bytes[offset + 2]) << 8
           | quint32(bytes[offset + 3]);
}

// The IPv4 address an IPv6 one carries and is routed to: IPv4-mapped
// (::ffff:a.b.c.d), IPv4-translated for SIIT (::ffff:0:a.b.c.d),
// IPv4-compatible (::a.b.c.d), NAT64 (64:ff9b::a.b.c.d) or 6to4 (2002:aabb:ccdd::).
std::optional<quint32> embeddedIPv4(const Q_IPV6ADDR &bytes)
{
    // Each row is a 12-byte prefix whose unwritten bytes are zero; a match means the last four
    // bytes are the IPv4 address.
    static constexpr quint8 kPrefixes[][12] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, // mapped
        {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0}, // translated
        {},                                         // compatible
        {0x00, 0x64, 0xff, 0x9b},                   // NAT64
    };
    for (const auto &prefix : kPrefixes)
        if (std::equal(prefix, prefix + 12, bytes.c))
            return ipv4At(bytes, 12);
    // 6to4 keeps its IPv4 address in bytes 2 to 5, so 2002:0a00:0001:: carries 10.0.0.1.
    if (bytes[0] == 0x20 && bytes[1] == 0x02)
        return ipv4At(bytes, 2);
    return std::nullopt;
}

} // namespace

bool isLocalAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isLocalIPv4(address.toIPv4Address());
    // Any other protocol, such as an address that did not parse, counts as local so that callers
    // refuse it.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return true; // not an IP address at all: nothing to allow
    static const QList<QPair<QHostAddress, int>> localNets{
        QHostAddress::parseSubnet(QStringLiteral("::/128")),
        QHostAddress::parseSubnet(QStringLiteral("::1/128")),
        QHostAddress::parseSubnet(QStringLiteral("64:ff9b:1::/48")), // NAT64 for local use
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
        QHostAddress::parseSubnet(QStringLiteral("fec0::/10")),
        QHostAddress::parseSubnet(QStringLiteral("ff00::/8")),
    };
    QHostAddress plain = address;
    // The scope id is cleared so that an address such as fe80::1%eth0 is compared as its bare
    // address.
    plain.setScopeId({});
    for (const auto &[net, bits] : localNets)
        if (plain.isInSubnet(net, bits))
            return true;
    if (const std::optional<quint32> inner = embeddedIPv4(plain.toIPv6Address()))
        return isLocalIPv4(*inner);
    return false;
}

void lookUpHost(const QString &host, QObject *context, std::function<void(const QList<QHostAddress> &)> then)
{
    QHostAddress literal;
    // A literal skips the resolver, and `then` runs synchronously, before lookUpHost returns.
    if (literal.setAddress(host)) {
        then({literal});
        return;
    }
    QHostInfo::lookupHost(host, context, [then = std::move(then)](const QHostInfo &info) {
        // Any lookup error yields an empty list, the same result as a name with no addresses.
        then(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
    });
}

} // namespace zuvo
