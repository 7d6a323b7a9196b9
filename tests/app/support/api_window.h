// The real main window with its local API switched on in the settings file, and the independent
// Python peer (tests/network/api_peer.py) as its client: a TCP connection "c" to the window's
// server on a free port and, when UDP is on, the UDP API server "srv" the window sends to.
//
//   qvtest::ApiWindow a{{.udp = true, .acceptUdp = true}};
//   a.f.setKey("Configuration/AutoGrid", true); // more keys before start()
//   auto &w = a.start();
//   auto reply = a.ask("STATION.GET_CALLSIGN");  // the reply line, matched by its "_ID"
//   auto none = a.tell("RIG.SET_FREQ", "", {{"DIAL", 7078000}}); // replies seen before a later ask
#pragma once
#include "MessageServer.h"
#include "api_peer.h"
#include "free_port.h"
#include "support/window_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qvtest {

struct ApiSetup
{
    bool tcp = true;
    bool acceptTcp = true;
    bool udp = false;
    bool acceptUdp = false;
    // The KIVORA protocol on, aimed at the UDP API server's own name and port.
    bool kivorOnUdpServer = false;
};

class ApiWindow
{
public:
    explicit ApiWindow(ApiSetup setup = {}) : setup_{setup} {}

    WindowFixture f;
    ApiPeer peer;
    quint16 tcpPort = 0;
    quint16 udpPort = 0; // where the peer serves UDP ("srv")

    UI_Constructor &start()
    {
        EXPECT_TRUE(peer.started());
        if (setup_.udp)
            udpPort = peer.udpBind(QStringLiteral("srv"), QStringLiteral("127.0.0.1"));
        tcpPort = freeTcpPort();
        f.setKey(QStringLiteral("Configuration/TCPEnabled"), setup_.tcp);
        f.setKey(QStringLiteral("Configuration/AcceptTCPRequests"), setup_.acceptTcp);
        f.setKey(QStringLiteral("Configuration/TCPServer"), QStringLiteral("127.0.0.1"));
        f.setKey(QStringLiteral("Configuration/TCPServerPort"), tcpPort);
        f.setKey(QStringLiteral("Configuration/UDPEnabled"), setup_.udp);
        f.setKey(QStringLiteral("Configuration/AcceptUDPRequests"), setup_.acceptUdp);
        f.setKey(QStringLiteral("Configuration/UDPServer"), QStringLiteral("127.0.0.1"));
        f.setKey(QStringLiteral("Configuration/UDPServerPort"), setup_.udp ? udpPort : 9);
        if (setup_.kivorOnUdpServer) {
            f.setKey(QStringLiteral("Configuration/KIVORProtocolEnabled"), true);
            f.setKey(QStringLiteral("Configuration/KIVORServer"), QStringLiteral("127.0.0.1"));
            f.setKey(QStringLiteral("Configuration/KIVORServerPort"), udpPort);
        }
        auto &w = f.start();
        if (setup_.tcp)
            connectClient();
        if (setup_.udp && !setup_.kivorOnUdpServer) // the client's first PING tells where it listens
            clientUdp_ = peer.waitEvent([](QJsonObject const &e) {
                                 return e.value("ev") == "dgram" && e.value("sock") == "srv" &&
                                        e.value("msg").toObject().value("type") == "PING";
                             })["from"]
                             .toArray();
        return w;
    }

    UI_Constructor &w() { return f.window(); }

    // Connects "c" to the window's server; should the probed port have been taken meanwhile, the
    // server is moved to another free one.
    bool connectClient()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            int const before = listening() ? connections() : 0;
            if (waitFor([&] { return listening(); }, 10000) && peer.connectTo(QStringLiteral("c"), tcpPort)) {
                // The server takes the connection up on its own thread, later than the client sees
                // it connected: an event sent before that would miss the new client.
                EXPECT_TRUE(waitFor([&] { return connections() > before; }));
                return true;
            }
            tcpPort = f.moveApiServer();
        }
        ADD_FAILURE() << "no connection to the window's API server";
        return false;
    }

    // Connects another client to the window's server (its connection limit must allow it) and
    // waits until the server has taken it up.
    bool connectOther(QString const &conn)
    {
        int const before = connections();
        return peer.connectTo(conn, tcpPort) && waitFor([&] { return connections() > before; });
    }

    // One request line {"type", "value", "params"} with the next identifier, sent over TCP.
    qint64 send(QString const &type, QJsonValue const &value = QString{}, QJsonObject params = {})
    {
        qint64 const id = ++lastId_;
        params.insert("_ID", id);
        peer.send(QStringLiteral("c"), line(type, value, params));
        return id;
    }
    // Any line as it stands (near-miss types, requests without "_ID", several at once).
    void sendRaw(QByteArray const &bytes) { peer.send(QStringLiteral("c"), bytes); }

    static QByteArray line(QString const &type, QJsonValue const &value, QJsonObject const &params)
    {
        return QJsonDocument(QJsonObject{{"type", type}, {"value", value}, {"params", params}})
                   .toJson(QJsonDocument::Compact) +
               "\n";
    }

    // The first line of "c" that carries that identifier, or an empty object after the deadline.
    QJsonObject reply(qint64 id, int timeoutMs = 30000)
    {
        QJsonObject found;
        waitFor(
            [&] {
                for (auto const &m : peer.lines(QStringLiteral("c")))
                    if (idOf(m) == id) {
                        found = m;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    QJsonObject ask(QString const &type, QJsonValue const &value = QString{}, QJsonObject const &params = {})
    {
        return reply(send(type, value, params));
    }
    // Sends a request that should not be answered, then a later one that is: the window serves
    // requests in order, so whatever the first got has arrived by the second's reply.
    QList<QJsonObject> tell(QString const &type, QJsonValue const &value = QString{}, QJsonObject const &params = {})
    {
        qint64 const id = send(type, value, params);
        sync();
        return linesWith(id);
    }
    void sync() { EXPECT_FALSE(ask(QStringLiteral("STATION.GET_CALLSIGN")).isEmpty()) << "no reply to the sync"; }

    QList<QJsonObject> linesWith(qint64 id)
    {
        QList<QJsonObject> out;
        for (auto const &m : peer.lines(QStringLiteral("c")))
            if (idOf(m) == id)
                out << m;
        return out;
    }
    // Lines of "c" of one type, in order.
    QList<QJsonObject> linesOfType(QString const &type)
    {
        QList<QJsonObject> out;
        for (auto const &m : peer.lines(QStringLiteral("c")))
            if (m.value("type") == type)
                out << m;
        return out;
    }

    // UDP: a request datagram from the API server's socket to the window's client.
    void sendUdp(QByteArray const &bytes)
    {
        peer.udpSend(QStringLiteral("srv"), clientUdp_.at(0).toString(), quint16(clientUdp_.at(1).toInt()), bytes);
    }
    // The messages the window sent to the UDP API server, in order.
    QList<QJsonObject> datagrams()
    {
        QList<QJsonObject> out;
        for (auto const &d : peer.datagrams(QStringLiteral("srv")))
            out << d.value("msg").toObject();
        return out;
    }

    // Generated identifiers are texts, those of requests numbers.
    static qint64 idOf(QJsonObject const &m)
    {
        return m.value("params").toObject().value("_ID").toVariant().toLongLong();
    }
    static QJsonObject params(QJsonObject const &m) { return m.value("params").toObject(); }

private:
    bool listening()
    {
        bool on = false;
        QMetaObject::invokeMethod(
            w().m_messageServer, [&] { on = w().m_messageServer->isListening(); }, Qt::BlockingQueuedConnection);
        return on;
    }

    // The clients the window's server has taken up.
    int connections()
    {
        int n = 0;
        QMetaObject::invokeMethod(
            w().m_messageServer, [&] { n = w().m_messageServer->activeConnections(); }, Qt::BlockingQueuedConnection);
        return n;
    }

    ApiSetup setup_;
    QJsonArray clientUdp_;
    qint64 lastId_ = 1000;
};

} // namespace qvtest
