#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace zuvo {

// An address of this machine or its networks rather than of the internet:
// unspecified, loopback, link-local (cloud metadata services live there),
// private (10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7, fec0::/10),
// multicast, broadcast and reserved; an IPv6 address that carries an IPv4
// one (mapped, IPv4-compatible, NAT64 64:ff9b::/96, 6to4 2002::/16) counts
// as that IPv4 address. A page from the internet must not reach these
// through us. Pure; any thread.
bool isLocalAddress(const QHostAddress &address);

// Which addresses count as local; tests put their own rule in its place.
using LocalAddressRule = std::function<bool(const QHostAddress &)>;

// The addresses `host` resolves to (an address literal at once, without a
// lookup), handed to `then` on `context`'s thread; empty when it does not
// resolve. Interface thread.
void lookUpHost(const QString &host, QObject *context, std::function<void(const QList<QHostAddress> &)> then);

} // namespace zuvo
