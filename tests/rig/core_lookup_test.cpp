// CAT network server text: defaults, port forms, address families and errors.
#include "NetworkServerLookup.h"
#include "qt_print.h"

#include <QHostInfo>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
QHostAddress const loopback4{QHostAddress::LocalHost};
QHostAddress const loopback6{QHostAddress::LocalHostIPv6};

// Turns the outcome into text so that a test can compare it in one expression. A lookup that
// succeeds gives "no error", which matches none of the expected messages; exceptions of other
// types pass through and fail the test.
std::string lookup_error(QString const &text,
                         QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::AnyIPProtocol)
{
    try {
        network_server_lookup(text, 7809, loopback4, protocol);
    } catch (std::runtime_error const &e) {
        return e.what();
    }
    return "no error";
}

TEST(NetworkServerLookup, DefaultsWithoutLookup)
{
    struct Case
    {
        QString text;
        QHostAddress address;
        quint16 port;
    };
    // Each host is empty or an address literal, so no name is resolved. A port of 7809 in the
    // result is the default; a port written as 0 is kept as 0 and not replaced by it. Blanks
    // around the host, inside the brackets and around the port are dropped.
    Case const cases[]{
        {"", loopback4, 7809},
        {"   ", loopback4, 7809},
        {":52002", loopback4, 52002},
        {"  : 4532 ", loopback4, 4532},
        {"127.0.0.1", loopback4, 7809},
        {"127.0.0.1:0", loopback4, 0},
        {"127.0.0.1:65535", loopback4, 65535},
        {"[::1]:7810", loopback6, 7810},
        {"[::1]", loopback6, 7809},
        {"[ ::1 ] : 7811", loopback6, 7811},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto const [address, port] = network_server_lookup(c.text, 7809, loopback4, QAbstractSocket::AnyIPProtocol);
        EXPECT_EQ(c.address, address);
        EXPECT_EQ(c.port, port);
    }
    // an empty host does not look at the protocol at all
    auto const [address, port] = network_server_lookup(":1", 2, loopback6, QAbstractSocket::IPv4Protocol);
    EXPECT_EQ(loopback6, address);
    EXPECT_EQ(1, port);
}

TEST(NetworkServerLookup, InvalidPorts)
{
    // A colon with nothing after it is an error and does not select the default port. The value
    // 65536 is the first that no longer fits in 16 bits, where it would turn into 0.
    for (auto const text :
         {"localhost:", "localhost:70000", "localhost:ab", "localhost:-1", "[::1]:", ":65536", "localhost:12 34"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ("network server lookup error: invalid port", lookup_error(text));
    }
}

TEST(NetworkServerLookup, AddressFamilies)
{
    // The literal is a valid address, but it is refused because its family is not the one asked
    // for.
    EXPECT_EQ("network server lookup error: no suitable host address found",
              lookup_error("[::1]:7809", QAbstractSocket::IPv4Protocol));
    EXPECT_EQ("network server lookup error: no suitable host address found",
              lookup_error("127.0.0.1", QAbstractSocket::IPv6Protocol));
    EXPECT_EQ("network server lookup error: invalid required protocol",
              lookup_error("127.0.0.1", QAbstractSocket::UnknownNetworkLayerProtocol));

    // a host name: the first address of the wanted family, in the resolver's order
    auto const addresses = QHostInfo::fromName("localhost").addresses();
    // Stops here on an empty list, since first() below needs an element.
    ASSERT_FALSE(addresses.isEmpty());
    auto const [any, any_port] = network_server_lookup("localhost", 7809, loopback4, QAbstractSocket::AnyIPProtocol);
    // The list comes from a resolver call of its own, so this counts on both calls giving the same
    // order.
    EXPECT_EQ(addresses.first(), any);
    EXPECT_EQ(7809, any_port);
    for (auto const &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            // The fallback is the IPv6 loopback here, so a result that merely returned the
            // fallback could not pass as the IPv4 answer.
            auto const [v4, v4_port] =
                network_server_lookup("localhost:52002", 7809, loopback6, QAbstractSocket::IPv4Protocol);
            EXPECT_EQ(a, v4);
            EXPECT_EQ(52002, v4_port);
            // Only the first IPv4 entry is the expected one; without an IPv4 entry this part
            // checks nothing.
            break;
        }
    }
}

TEST(NetworkServerLookup, UnresolvableNames)
{
    // names that cannot be valid host names fail without asking any server
    EXPECT_EQ("network server lookup error: host name lookup failed", lookup_error("bad..name"));
    // a bare IPv6 address is split at its last colon, so it must be written in brackets
    auto const [address, port] = network_server_lookup("::1:7810", 7809, loopback4, QAbstractSocket::AnyIPProtocol);
    EXPECT_EQ(loopback6, address);
    EXPECT_EQ(7810, port);
}
} // namespace
