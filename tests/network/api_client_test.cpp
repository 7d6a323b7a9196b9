// The UDP transport against a Python API server (and a Python stranger on 127.0.0.2) over real
// loopback sockets.
#include "DriftingDateTime.h"
#include "MessageClient.h"
#include "api_peer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// A Qt message handler is a plain function without an object, so the count has to live outside the
// fixture. The test that uses it sets it to zero first.
int clientWarnings = 0;
void countWarnings(QtMsgType type, QMessageLogContext const &context, QString const &)
{
    // The category pointer can be null, so it is tested before the comparison. Nothing is passed
    // on, so other log output is swallowed while this handler is installed.
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "messageclient.zel")
        ++clientWarnings;
}

// The parameters come before the value here, while Message takes the value first.
QByteArray json(QString const &type, QVariantMap const &params = {}, QString const &value = {})
{
    return Message(type, value, params).toJson();
}

// The Python peer owns the server socket and records what arrives there; types() and
// lastDatagram() read that record. In the other direction, makeClient() routes the client's
// signals into received and errors. The client works from the event loop, so a test has to wait
// for an effect before checking it.
class ApiClient : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a
    // running peer and a port other than 0.
    void SetUp() override
    {
        ASSERT_TRUE(peer.started()) << "python3 is missing";
        port = peer.udpBind("server", "127.0.0.1");
        ASSERT_NE(port, 0);
    }
    std::unique_ptr<MessageClient> makeClient(QString const &name, quint16 p)
    {
        auto c = std::make_unique<MessageClient>(name, p);
        // The lambdas write into the fixture and have no context object. The clients must
        // therefore die before the fixture, which holds as the tests keep them in local variables.
        QObject::connect(c.get(), &MessageClient::message, [this](Message const &m) { received << m; });
        QObject::connect(c.get(), &MessageClient::error, [this](QString const &e) { errors << e; });
        return c;
    }
    // The types of the datagrams the server got, in order.
    QStringList types()
    {
        QStringList out;
        for (auto const &d : peer.datagrams("server"))
            out << d.value("msg").toObject().value("type").toString();
        return out;
    }
    // The record must not be empty, so a test waits for a datagram before calling this.
    QJsonObject lastDatagram() { return peer.datagrams("server").last(); }

    ApiPeer peer;
    quint16 port = 0;
    QList<Message> received;
    QStringList errors;
};

} // namespace

TEST_F(ApiClient, MessagesSentDuringTheLookupFollowTheFirstPing)
{
    // The name and version set here are what the ping must report as NAME and VERSION.
    QCoreApplication::setApplicationName("QuorvexMax");
    QCoreApplication::setApplicationVersion("9.8.7");
    auto client = makeClient("127.0.0.1", port);
    for (QString const t : {"ONE", "TWO", "THREE"})
        client->send(Message(t, QString()));
    EXPECT_TRUE(client->server_host().isNull()); // not resolved before the event loop runs
    // Four datagrams: the ping, which goes first once the address is known, then the three queued
    // messages in the order they were sent.
    ASSERT_TRUE(peer.waitDatagrams("server", 4));
    EXPECT_EQ(types(), (QStringList{"PING", "ONE", "TWO", "THREE"}));
    EXPECT_EQ(client->server_host(), QHostAddress("127.0.0.1"));
    EXPECT_EQ(client->server_port(), port);

    QJsonObject const ping = peer.datagrams("server")[0].value("msg").toObject();
    QJsonObject const params = ping.value("params").toObject();
    EXPECT_EQ(ping.value("value"), "");
    EXPECT_EQ(params.value("NAME"), "QuorvexMax");
    EXPECT_EQ(params.value("VERSION"), "9.8.7");
    EXPECT_TRUE(params.value("UTC").isDouble());
    // UTC is in milliseconds, so 60000 allows one minute between sending and checking. It is read
    // as a double, which holds such values exactly.
    EXPECT_LE(std::abs(qint64(params.value("UTC").toDouble()) - DriftingDateTime::currentMSecsSinceEpoch()), 60000);
    EXPECT_TRUE(params.value("_ID").isString());
    // The client speaks from loopback.
    EXPECT_EQ(peer.datagrams("server")[0].value("from").toArray()[0], "127.0.0.1");
}

TEST_F(ApiClient, PortZeroSendsNothingAndQueuesNothing)
{
    {
        auto silent = makeClient("127.0.0.1", 0);
        silent->send(Message("DROPPED", QString()));
        // The look-up finishes even with port 0, so the next send covers the case of a known
        // address, after the unresolved case above.
        ASSERT_TRUE(waitFor([&] { return !silent->server_host().isNull(); }));
        silent->send(Message("DROPPED", QString()));
        // Pointing it at the server now sends only what comes later.
        silent->set_server_port(port);
        silent->send(Message("LATER", QString()));
        ASSERT_TRUE(peer.waitDatagrams("server", 1));
        silent->set_server_port(0);
    } // destroyed with port 0: no CLOSE
    // The silent client's traffic cannot be waited for, so a second client sends a marker. When it
    // arrives, the server has caught up and a missing DROPPED means something.
    auto marker = makeClient("127.0.0.1", port);
    marker->send(Message("MARKER", QString()));
    ASSERT_TRUE(waitFor([&] { return types().contains("MARKER"); }));
    QStringList t = types();
    t.removeAll("PING"); // pings come only from the marker, which was resolved first
    EXPECT_EQ(t, (QStringList{"LATER", "MARKER"}));
    // The one ping belongs to the marker. The silent client's address became known while its port
    // was 0, so it sent none then, and setting the port later did not send one either.
    EXPECT_EQ(types().count("PING"), 1);
}

TEST_F(ApiClient, IdenticalDatagramGoesOnce)
{
    auto client = makeClient("127.0.0.1", port);
    ASSERT_TRUE(peer.waitDatagrams("server", 1)); // PING
    // Fixed identifiers make the repeated messages the same byte for byte.
    Message const a("A", "same", {{"_ID", qint64(11)}});
    Message const b("B", "other", {{"_ID", qint64(12)}});
    // A message is compared with the one sent just before it, not with all earlier ones: A, A, B,
    // A, A goes out as A, B, A.
    for (auto const &m : {a, a, b, a, a})
        client->send(m);
    client->send(Message("END", QString()));
    ASSERT_TRUE(waitFor([&] { return types().contains("END"); }));
    EXPECT_EQ(types(), (QStringList{"PING", "A", "B", "A", "END"}));
}

// An answer answers a request: the same answer to the same request asked again goes again, also
// after waiting for the server's address; a message of the program's own alike the datagram before
// it is still left out.
TEST_F(ApiClient, AnAnswerGoesEachTime)
{
    auto client = makeClient("127.0.0.1", port);
    Message const answer("STATION.GRID", "FN42", {{"_ID", qint64(1)}});
    client->reply(answer); // before the address is known: they wait
    client->reply(answer);
    ASSERT_TRUE(peer.waitDatagrams("server", 3));
    client->reply(answer);
    // This equals the reply just before it, so send() leaves it out where reply() would not. That
    // is why three grids are expected, not four.
    client->send(answer);
    client->send(Message("END", QString()));
    ASSERT_TRUE(waitFor([&] { return types().contains("END"); }));
    EXPECT_EQ(types(), (QStringList{"PING", "STATION.GRID", "STATION.GRID", "STATION.GRID", "END"}));
}

TEST_F(ApiClient, RequestsOnlyFromTheServer)
{
    quint16 const strangerPort = peer.udpBind("stranger", "127.0.0.2");
    ASSERT_NE(strangerPort, 0);
    auto client = makeClient("127.0.0.1", port);
    ASSERT_TRUE(peer.waitDatagrams("server", 1));
    // The "from" entry is a pair of address and port. The client's own port is learnt this way,
    // from its first ping.
    quint16 const clientPort = quint16(lastDatagram().value("from").toArray()[1].toInt());

    // A well-formed request that is wrong just in its sender. It goes out first, so if it were
    // accepted it would disturb the count and order below.
    peer.udpSend("stranger", "127.0.0.1", clientPort, json("RIG.SET_FREQ", {{"DIAL", 1}}));
    peer.udpSend("server", "127.0.0.1", clientPort, "not json");
    peer.udpSend("server", "127.0.0.1", clientPort, R"({"type":"RIG.GET_FREQ","value":""})");
    peer.udpSend("server", "127.0.0.1", clientPort, "[1]");
    peer.udpSend("server", "127.0.0.1", clientPort, json("STATION.GET_CALLSIGN", {{"_ID", "55"}}));
    // Four datagrams from the server give two messages and two errors. "not json" fails in the
    // parser, while "[1]" parses but is not an object, so the texts differ.
    ASSERT_TRUE(waitFor([&] { return received.size() >= 2 && errors.size() >= 2; }));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].type(), "RIG.GET_FREQ");
    EXPECT_EQ(received[0].id(), 0); // no identifier is added to a UDP request
    EXPECT_EQ(received[1].type(), "STATION.GET_CALLSIGN");
    // The identifier was sent as the text "55" and is read back as a number.
    EXPECT_EQ(received[1].id(), 55);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("MessageClient exception: ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("json parsing error")) << errors[0].toStdString();
    EXPECT_EQ(errors[1], "MessageClient exception: json not an object");
}

TEST_F(ApiClient, SocketIsBoundToLoopbackForALoopbackServer)
{
    auto client = makeClient("127.0.0.1", port);
    ASSERT_TRUE(peer.waitDatagrams("server", 1));
    quint16 const clientPort = quint16(lastDatagram().value("from").toArray()[1].toInt());
    // Sent to another loopback address, the request does not reach a socket bound to 127.0.0.1.
    peer.udpSend("server", "127.0.0.3", clientPort, json("WRONG.ADDRESS"));
    peer.udpSend("server", "127.0.0.1", clientPort, json("RIGHT.ADDRESS"));
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    // The request to the wrong address was sent first, so it would be the first entry here if the
    // socket listened on all addresses.
    EXPECT_EQ(received[0].type(), "RIGHT.ADDRESS");
    EXPECT_EQ(received.size(), 1);
}

TEST_F(ApiClient, MappedAddressCountsAsItsIPv4Form)
{
    auto client = makeClient("::ffff:127.0.0.1", port);
    ASSERT_TRUE(peer.waitDatagrams("server", 1));
    EXPECT_EQ(client->server_host(), QHostAddress("127.0.0.1"));
    quint16 const clientPort = quint16(lastDatagram().value("from").toArray()[1].toInt());
    // The sender shows up as plain 127.0.0.1. Without the mapped form being reduced to it, the
    // server's own request would look like a stranger's.
    peer.udpSend("server", "127.0.0.1", clientPort, json("FROM.SERVER"));
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received[0].type(), "FROM.SERVER");
}

TEST_F(ApiClient, FailedLookupEmptiesTheQueue)
{
    // A name no resolver can take fails at once, without asking any name server.
    auto client = makeClient("bad..name", port);
    client->send(Message("LOST", QString()));
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    EXPECT_TRUE(errors[0].startsWith("Host lookup failed: ")) << errors[0].toStdString();
    // Something must follow the prefix, so the report gives a reason.
    EXPECT_GT(errors[0].size(), QString("Host lookup failed: ").size());
    // A new name starts a new look-up. LOST went with the failed one, so the server sees just the
    // ping and KEPT.
    client->set_server_name("127.0.0.1");
    client->send(Message("KEPT", QString()));
    ASSERT_TRUE(peer.waitDatagrams("server", 2));
    EXPECT_EQ(types(), (QStringList{"PING", "KEPT"}));

    // A new name while a look-up is pending: only the new one counts.
    errors.clear();
    auto second = makeClient("bad..other", port);
    second->send(Message("WAITING", QString()));
    // The name changes before the event loop has run. The failure of the first name must neither
    // be reported nor empty the queue, so WAITING still arrives.
    second->set_server_name("127.0.0.1");
    ASSERT_TRUE(peer.waitDatagrams("server", 4));
    // The first two entries are the first client's PING and KEPT.
    EXPECT_EQ(types().mid(2), (QStringList{"PING", "WAITING"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // Destroyed with a look-up pending: no report, no CLOSE to anyone.
    makeClient("bad..third", port).reset();
    // A late look-up result would be delivered here, after its client is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

TEST_F(ApiClient, EmptyNameDropsAndTheQueueIsBounded)
{
    auto client = makeClient("", port);
    // With an empty name there is no look-up to wait for, so the message is dropped, not queued
    // for the name set next.
    client->send(Message("DROPPED", QString()));
    client->set_server_name("127.0.0.1");
    client->send(Message("AFTER", QString()));
    ASSERT_TRUE(peer.waitDatagrams("server", 2));
    EXPECT_EQ(types(), (QStringList{"PING", "AFTER"}));

    // More than the bound while unresolved: the oldest are dropped.
    auto busy = makeClient("127.0.0.1", port);
    // Twenty more than the queue holds, so messages 0 to 19 are pushed out and number 20 is the
    // oldest one left.
    int const total = MessageClient::kMaxPending + 20;
    clientWarnings = 0;
    QtMessageHandler const previousHandler = qInstallMessageHandler(countWarnings);
    for (int i = 0; i < total; ++i)
        busy->send(Message("Q", QString::number(i)));
    qInstallMessageHandler(previousHandler);
    // Twenty messages were dropped, but one warning covers them all.
    EXPECT_EQ(clientWarnings, 1);
    ASSERT_TRUE(waitFor([&] { return !busy->server_host().isNull(); }));
    // Sent after the look-up, END does not pass through the full queue and push out one more
    // message.
    busy->send(Message("END", QString()));
    ASSERT_TRUE(waitFor([&] { return types().contains("END"); }, 60000));
    QList<QJsonObject> const d = peer.datagrams("server");
    // Loopback may drop datagrams under load; those that arrive are the newest, in order.
    int previous = 19;
    int seen = 0;
    for (auto const &x : d) {
        QJsonObject const m = x.value("msg").toObject();
        if (m.value("type") != "Q")
            continue;
        int const n = m.value("value").toString().toInt();
        // Starting from 19, this checks two things at once: none of the dropped messages 0 to 19
        // arrived, and the rest kept their order even where some are missing.
        EXPECT_GT(n, previous);
        previous = n;
        ++seen;
    }
    EXPECT_GT(seen, 0);
    EXPECT_LE(seen, MessageClient::kMaxPending);
}

TEST_F(ApiClient, TooBigForADatagramIsAnError)
{
    auto client = makeClient("127.0.0.1", port);
    ASSERT_TRUE(peer.waitDatagrams("server", 1));
    // A UDP datagram over IPv4 carries at most 65507 bytes, so 70000 characters cannot go while
    // 60000 plus the JSON around them still fit.
    client->send(Message("RX.GET_TEXT", QString(70000, 'x')));
    client->send(Message("SMALL", QString(60000, 'y')));
    // SMALL was sent after the oversized message, so its arrival also shows that one failed send
    // does not stop the next.
    ASSERT_TRUE(peer.waitDatagrams("server", 2));
    EXPECT_EQ(types(), (QStringList{"PING", "SMALL"}));
    EXPECT_GT(lastDatagram().value("size").toInt(), 60000);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("too big")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("RX.GET_TEXT")) << errors[0].toStdString();
}

TEST_F(ApiClient, PingsRepeatAndCloseOnDestruction)
{
    auto client = makeClient("127.0.0.1", port);
    // The new interval has to take effect on a client that already exists; the wait below needs
    // repeated pings.
    client->set_ping_interval(20);
    ASSERT_TRUE(peer.waitDatagrams("server", 3));
    // More than three may have arrived by now, so just the first three are compared.
    EXPECT_EQ(types().mid(0, 3), (QStringList{"PING", "PING", "PING"}));
    client.reset();
    ASSERT_TRUE(waitFor([&] { return types().contains("CLOSE"); }));
    // The destroyed client can send no further ping, so CLOSE is the last datagram.
    QJsonObject const close = lastDatagram().value("msg").toObject();
    EXPECT_EQ(close.value("type"), "CLOSE");
    EXPECT_EQ(close.value("value"), "");
    // Unlike a ping, CLOSE carries no name, version or time, just its identifier.
    EXPECT_EQ(close.value("params").toObject().keys(), QStringList{"_ID"});
}
