/*
 * Checks isLocalAddress against a table of IPv4 and IPv6 literals, including IPv4 addresses
 * embedded in IPv6. Also checks lookUpHost for a literal and for a name that cannot resolve.
 */
#include "net/localaddress.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace zuvo {
namespace {

TEST(LocalAddress, TellsThisMachineAndItsNetworksFromTheInternet)
{
    const struct {
        const char *address;
        bool local;
    } cases[] = {
        {"127.0.0.1", true},        {"127.4.5.6", true},     {"0.0.0.0", true},
        {"10.20.30.40", true},      {"172.16.0.1", true},    {"172.31.255.254", true},
        {"172.32.0.1", false},      {"192.168.1.1", true},   {"169.254.169.254", true}, // cloud metadata
        {"100.64.0.1", true},       {"224.0.0.251", true},   {"255.255.255.255", true},
        {"93.184.216.34", false},   {"8.8.8.8", false},      {"::1", true},
        {"::", true},               {"fe80::1", true},       {"fe80::1%lo", true},
        {"fd12:3456::1", true},     {"ff02::1", true},       {"::ffff:127.0.0.1", true}, // mapped
        {"::ffff:10.0.0.1", true},  {"::ffff:8.8.8.8", false}, {"2606:4700::1111", false},
        // An IPv4 address inside IPv6 counts as itself: IPv4-translated
        // (SIIT), IPv4-compatible, NAT64 and 6to4 reach it.
        {"::ffff:0:127.0.0.1", true}, {"::ffff:0:192.168.1.1", true}, {"::ffff:0:a9fe:a9fe", true},
        {"::ffff:0:8.8.8.8", false},
        {"::127.0.0.1", true},      {"::10.1.2.3", true},    {"::8.8.8.8", false},
        {"64:ff9b::127.0.0.1", true}, {"64:ff9b::a9fe:a9fe", true}, {"64:ff9b::8.8.8.8", false},
        {"64:ff9b:1::1", true}, // NAT64 for local use
        {"2002:7f00:1::", true},    {"2002:c0a8:101::5", true}, {"2002:0808:0808::1", false},
        {"2001:db8::127.0.0.1", false}, // no IPv4 address is routed to there
    };
    // Literals are parsed by QHostAddress, including the scoped form fe80::1%lo.
    for (const auto &c : cases)
        EXPECT_EQ(isLocalAddress(QHostAddress(QString::fromLatin1(c.address))), c.local) << c.address;
}

TEST(LocalAddress, LiteralsNeedNoLookupAndUnknownHostsGiveNothing)
{
    // Starts as Any so the check below proves the callback replaced it.
    QList<QHostAddress> literal{QHostAddress(QHostAddress::Any)};
    lookUpHost("169.254.169.254", QCoreApplication::instance(), [&](const QList<QHostAddress> &found) { literal = found; });
    // Compared with no waiting, so a literal must reach the callback during the lookUpHost call.
    EXPECT_EQ(literal, QList<QHostAddress>{QHostAddress("169.254.169.254")}); // at once

    std::optional<QList<QHostAddress>> unknown;
    // Unlike a literal, this lookup completes later, so waitFor runs until the callback delivers
    // its empty list.
    lookUpHost("no-such-host.invalid", QCoreApplication::instance(), [&](const QList<QHostAddress> &found) { unknown = found; });
    ASSERT_TRUE(waitFor([&] { return unknown.has_value(); }));
    EXPECT_TRUE(unknown->isEmpty());
}

} // namespace
} // namespace zuvo
