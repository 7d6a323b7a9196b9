// TCPClient against a recording server on 127.0.0.1: bytes on the wire, connection reuse and
// replacement, time-outs and reconnection after the logger went away.
#include "TCPClient.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_tcp_server.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using qvtest::RecordingTcpServer;
using qvtest::waitFor;

namespace {
QString const kHost = QStringLiteral("127.0.0.1");

TEST(TCPClient, WritesTheMessageAndTheOptionalTerminator)
{
    struct Case
    {
        QByteArray message;
        bool crlf;
        bool result;
        QByteArray wire;
    };
    Case const cases[] = {
        {"ab", true, true, QByteArray::fromHex("61620d0c")},
        {"ab", false, true, QByteArray::fromHex("6162")},
        {"", true, true, QByteArray::fromHex("0d0c")},
        {"", false, false, {}},
        {QByteArray("a\0b", 3), false, true, QByteArray::fromHex("610062")},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.message.toHex().toStdString() + (c.crlf ? " crlf" : ""));
        RecordingTcpServer server;
        ASSERT_TRUE(server.listening());
        TCPClient client;
        EXPECT_EQ(c.result, client.sendNetworkMessage(kHost, server.port(), c.message, c.crlf, 2000));
        if (!c.wire.isEmpty())
            EXPECT_TRUE(waitFor([&] { return server.allBytes().size() >= c.wire.size(); }));
        else
            EXPECT_TRUE(waitFor([&] { return server.count() == 1; }));
        EXPECT_EQ(c.wire, server.allBytes());
        // Sent without waiting for the acknowledgement of earlier segments.
        auto *socket = client.findChild<QTcpSocket *>();
        ASSERT_NE(socket, nullptr);
        EXPECT_EQ(1, socket->socketOption(QAbstractSocket::LowDelayOption).toInt());
    }
}

TEST(TCPClient, ReusesOneConnectionAndReplacesItForAnotherPort)
{
    RecordingTcpServer first, second;
    TCPClient client;
    EXPECT_TRUE(client.sendNetworkMessage(kHost, first.port(), "one"));
    EXPECT_TRUE(client.sendNetworkMessage(kHost, first.port(), "two"));
    ASSERT_TRUE(waitFor([&] { return first.allBytes().size() == 10; }));
    EXPECT_EQ(1, first.count());
    EXPECT_EQ(QByteArray("one\r\ftwo\r\f"), first.allBytes());
    EXPECT_FALSE(first.connections()[0].closed());

    EXPECT_TRUE(client.sendNetworkMessage(kHost, second.port(), "three", false));
    ASSERT_TRUE(waitFor([&] { return first.connections()[0].closed() && second.allBytes() == "three"; }));
    EXPECT_EQ(1, first.count());
    EXPECT_EQ(1, second.count());

    // Back to the first port: a new connection there, the second one closes.
    EXPECT_TRUE(client.ensureConnected(kHost, first.port(), 2000));
    ASSERT_TRUE(waitFor([&] { return first.count() == 2 && second.connections()[0].closed(); }));
}

TEST(TCPClient, HostTextIsComparedCaseSensitively)
{
    RecordingTcpServer server;
    TCPClient client;
    // Both names resolve to the loopback address, but they are different texts.
    ASSERT_TRUE(client.sendNetworkMessage(QStringLiteral("localhost"), server.port(), "a", false, 3000));
    ASSERT_TRUE(client.sendNetworkMessage(QStringLiteral("localhost"), server.port(), "b", false, 3000));
    ASSERT_TRUE(client.sendNetworkMessage(QStringLiteral("LocalHost"), server.port(), "c", false, 3000));
    ASSERT_TRUE(waitFor([&] { return server.count() == 2 && server.allBytes().size() == 3; }));
    EXPECT_EQ(QByteArray("ab"), server.connections()[0].bytes());
    EXPECT_EQ(QByteArray("c"), server.connections()[1].bytes());
    EXPECT_TRUE(waitFor([&] { return server.connections()[0].closed(); }));
}

TEST(TCPClient, NoListenerGivesFalseAndTheNextCallConnectsAgain)
{
    quint16 const port = qvtest::unusedTcpPort();
    TCPClient client;
    EXPECT_FALSE(client.ensureConnected(kHost, port, 1000));
    EXPECT_FALSE(client.sendNetworkMessage(kHost, port, "lost", true, 1000));

    // The logger starts: the same host and port now connect.
    QTcpServer late;
    if (!late.listen(QHostAddress::LocalHost, port))
        GTEST_SKIP() << "port " << port << " was taken meanwhile";
    EXPECT_TRUE(client.sendNetworkMessage(kHost, port, "hello", false, 3000));
    ASSERT_TRUE(waitFor([&] { return late.hasPendingConnections(); }));
    QTcpSocket *s = late.nextPendingConnection();
    ASSERT_TRUE(waitFor([&] { return s->bytesAvailable() >= 5; }));
    EXPECT_EQ(QByteArray("hello"), s->readAll());
}

TEST(TCPClient, ALoggerThatWentAwayIsConnectedAgain)
{
    RecordingTcpServer server;
    TCPClient client;
    ASSERT_TRUE(client.sendNetworkMessage(kHost, server.port(), "first", false));
    ASSERT_TRUE(waitFor([&] { return server.allBytes() == "first"; }));
    server.dropAll();
    // Until the client's socket has seen the close, a send still goes to the old connection;
    // from then on it connects again.
    ASSERT_TRUE(waitFor([&] {
        client.sendNetworkMessage(kHost, server.port(), "second", false);
        return server.count() == 2 && server.connections()[1].bytes().startsWith("second");
    }));
}

TEST(TCPClient, AnUnansweredConnectionTimesOutAfterTheGivenTime)
{
    // A listening socket that never accepts, its backlog filled by other connections: the
    // system drops further connection requests unanswered, so the client must give up itself.
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr));
    socklen_t len = sizeof addr;
    ASSERT_EQ(0, ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len));
    ASSERT_EQ(0, ::listen(fd, 0));
    QList<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int const f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        fillers << f;
    }
    quint16 const port = ntohs(addr.sin_port);

    TCPClient client;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(client.sendNetworkMessage(kHost, port, "x", true, 400));
    EXPECT_GE(t.elapsed(), 390);
    EXPECT_LT(t.elapsed(), 15000); // the client's bound, not the system's own minute-long one
    for (int f : fillers)
        ::close(f);
    ::close(fd);
}
} // namespace
