// The main window's side of the local API transports, with the real window offscreen and the
// independent Python peer as TCP client and UDP API server: the gates of incoming requests, the
// transports every message goes out on, the status broadcast and its KIVORA half, and the set-up
// of the TCP server.
#include "MessageClient.h"
#include "TransmitTextEdit.h"
#include "support/api_window.h"
#include "ui_mainwindow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using qvtest::ApiSetup;
using qvtest::ApiWindow;

QJsonObject params(QJsonObject const &m) { return ApiWindow::params(m); }

QList<QJsonObject> ofType(QList<QJsonObject> const &messages, QString const &type)
{
    QList<QJsonObject> out;
    for (auto const &m : messages)
        if (m.value("type") == type)
            out << m;
    return out;
}

// KIVORA datagrams that carry the station's status (its callsign is in them; heartbeats lack it).
int kivorStatusDatagrams(ApiWindow &a)
{
    int n = 0;
    for (auto const &d : a.peer.datagrams("srv"))
        n += d.contains("raw") && d.value("raw").toString().contains("K1ABC") ? 1 : 0;
    return n;
}

TEST(ApiGate, EnabledTimesAcceptPerTransport)
{
    struct Case
    {
        bool udp; // the transport under test: UDP, else TCP
        bool enabled, accept;
    };
    // clang-format off
    Case const cases[] = {
        {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
        {true,  false, false}, {true,  false, true}, {true,  true, false}, {true,  true, true},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(std::string(c.udp ? "UDP" : "TCP") + (c.enabled ? " enabled" : " off") +
                     (c.accept ? " accepting" : " not accepting"));
        bool const handled = c.enabled && c.accept;
        // The other transport is on without accepting, so that every reply is seen somewhere.
        ApiSetup setup;
        if (c.udp)
            setup = {.tcp = true, .acceptTcp = false, .udp = c.enabled, .acceptUdp = c.accept};
        else
            setup = {.tcp = c.enabled, .acceptTcp = c.accept, .udp = true, .acceptUdp = false};
        ApiWindow a{setup};
        auto &w = a.start();
        auto *compose = w.ui->extFreeTextMsgEdit;

        // The gate slot itself.
        Message const request{"TX.SET_TEXT", "GATE", {{"_ID", qint64(77)}}};
        if (c.udp)
            w.udpNetworkMessage(request);
        else
            w.tcpNetworkMessage(request, ApiAsker{});
        EXPECT_EQ(compose->toPlainText(), handled ? "GATE" : "");

        // Through the transport, when it runs: the window's slot has run when a later receiver
        // of the same delivery sees the request.
        if (c.enabled) {
            int delivered = 0;
            if (c.udp) {
                QObject::connect(w.m_messageClient, &MessageClient::message, &w, [&] { ++delivered; });
                a.sendUdp(ApiWindow::line("TX.SET_TEXT", "WIRE", {{"_ID", 88}}));
            } else {
                QObject::connect(w.m_messageServer, &MessageServer::message, &w, [&] { ++delivered; });
                a.send("TX.SET_TEXT", "WIRE");
            }
            ASSERT_TRUE(qvtest::waitFor([&] { return delivered == 1; }));
            EXPECT_EQ(compose->toPlainText(), handled ? "WIRE" : "");
        } else if (!c.udp) {
            EXPECT_FALSE(a.peer.connectTo("c", a.tcpPort)); // nothing listens
        }

        // The replies went out on every enabled transport, nothing when dropped; over TCP only to
        // the client that asked (the gate slot's request came from none).
        bool const tcpOut = setup.tcp, udpOut = setup.udp;
        int const udpReplies = handled ? 2 : 0;
        int const tcpReplies = handled && !c.udp ? 1 : 0;
        if (udpOut) {
            EXPECT_TRUE(qvtest::waitFor([&] { return int(ofType(a.datagrams(), "TX.TEXT").size()) >= udpReplies; }));
        }
        // Other output goes on whether requests are accepted or not.
        w.changeFreq(w.m_freq + 10);
        if (udpOut) {
            EXPECT_TRUE(qvtest::waitFor([&] { return !ofType(a.datagrams(), "STATION.STATUS").isEmpty(); }));
        }
        if (tcpOut) {
            EXPECT_TRUE(qvtest::waitFor([&] { return !a.linesOfType("STATION.STATUS").isEmpty(); }));
            EXPECT_EQ(int(a.linesOfType("TX.TEXT").size()), tcpReplies);
        }
        if (udpOut) {
            EXPECT_EQ(int(ofType(a.datagrams(), "TX.TEXT").size()), udpReplies);
        }
    }
}

TEST(ApiOutput, TcpRequestsAreAnsweredOnBothTransports)
{
    ApiWindow a{{.tcp = true, .acceptTcp = true, .udp = true, .acceptUdp = true}};
    a.start();
    auto const id = a.send("STATION.GET_CALLSIGN");
    auto const tcp = a.reply(id);
    EXPECT_EQ(tcp.value("value"), "K1ABC");
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : a.datagrams())
            if (ApiWindow::idOf(d) == id)
                return true;
        return false;
    }));
    // A UDP request without "_ID" is answered with a new one, which reaches no TCP client.
    a.sendUdp(R"({"type":"STATION.GET_GRID","value":""})");
    ASSERT_TRUE(qvtest::waitFor([&] { return !ofType(a.datagrams(), "STATION.GRID").isEmpty(); }));
    auto const grid = ofType(a.datagrams(), "STATION.GRID").first();
    EXPECT_EQ(grid.value("value"), "FN42");
    EXPECT_GT(ApiWindow::idOf(grid), 0);
    a.sync();
    EXPECT_TRUE(a.linesOfType("STATION.GRID").isEmpty());
}

// A UDP request is answered to the UDP API server only, never to a TCP client waiting on a request
// numbered the same; and each request is answered, the same request asked twice (a script run
// again, counting from 1 once more) twice, though its answers are alike.
TEST(ApiOutput, UdpRequestsAreAnsweredOverUdpEachOnce)
{
    ApiWindow a{{.tcp = true, .acceptTcp = true, .udp = true, .acceptUdp = true}};
    auto &w = a.start();
    w.m_messageClient->set_ping_interval(3600000); // no keep-alive in between
    // The rig's first report sends a status of its own: it is out before the requests.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_lastDialChange != 0; }));
    a.sendRaw(ApiWindow::line("RIG.SET_FREQ", "", {{"_ID", 1}})); // no reply: it waits
    a.sync();
    auto const gridAnswers = [&] {
        QList<QJsonObject> out;
        for (auto const &d : ofType(a.datagrams(), "STATION.GRID"))
            if (ApiWindow::idOf(d) == 1)
                out << d;
        return out;
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        a.sendUdp(ApiWindow::line("STATION.GET_GRID", "", {{"_ID", 1}}));
        EXPECT_TRUE(qvtest::waitFor([&] { return gridAnswers().size() == run; })) << gridAnswers().size();
        EXPECT_EQ(gridAnswers().last().value("value"), "FN42");
    }
    a.sync();
    EXPECT_TRUE(a.linesWith(1).isEmpty()) << "a UDP request's answer reached the TCP client";
}

TEST(ApiOutput, AReplyGoesOnlyToTheClientThatAskedWhateverItsIdentifier)
{
    ApiWindow a;
    a.f.setKey("Configuration/TCPMaxConnections", 2);
    auto &w = a.start();
    ASSERT_TRUE(a.connectOther("b")); // a bystander
    ASSERT_EQ(a.ask("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "K2XYZ"}, {"TEXT", "NOT FOR B"}}).value("type"),
              "INBOX.MESSAGE");
    qint64 bystanderId = 0;
    auto const bystanderSync = [&] {
        qint64 const id = ++bystanderId;
        a.peer.send("b", ApiWindow::line("STATION.GET_CALLSIGN", "", {{"_ID", id}}));
        return qvtest::waitFor([&] {
            for (auto const &m : a.peer.lines("b"))
                if (ApiWindow::idOf(m) == id)
                    return true;
            return false;
        });
    };
    for (qint64 const id : {qint64(-7), qint64(-1), qint64(0), qint64(42)}) {
        SCOPED_TRACE(id);
        int const before = int(a.linesOfType("INBOX.MESSAGES").size());
        auto const bystanderHad = ofType(a.peer.lines("b"), "INBOX.MESSAGES").size();
        a.sendRaw(ApiWindow::line("INBOX.GET_MESSAGES", "", {{"_ID", id}}));
        ASSERT_TRUE(qvtest::waitFor([&] { return a.linesOfType("INBOX.MESSAGES").size() > before; }));
        auto const answer = a.linesOfType("INBOX.MESSAGES").last();
        // The reply echoes the identifier the client sent (0 is none: the server gives one).
        if (id != 0)
            EXPECT_EQ(ApiWindow::idOf(answer), id);
        else
            EXPECT_GT(ApiWindow::idOf(answer), 0);
        EXPECT_EQ(params(answer).value("MESSAGES").toArray().size(), 1);
        // Whatever the reply went out with reached the bystander before the answer to its own
        // request, asked after the reply was out.
        ASSERT_TRUE(bystanderSync());
        EXPECT_EQ(ofType(a.peer.lines("b"), "INBOX.MESSAGES").size(), bystanderHad);
        a.sync();
        EXPECT_EQ(a.linesOfType("INBOX.MESSAGES").size(), before + 1);
    }
    // What the program sends unasked still reaches both, also while a request numbered -1 waits.
    a.sendRaw(ApiWindow::line("RIG.SET_FREQ", "", {{"_ID", -1}})); // never answered
    a.sync();
    w.changeFreq(1234);
    auto const statusWith = [](QList<QJsonObject> const &lines) {
        for (auto const &m : ofType(lines, "STATION.STATUS"))
            if (params(m).value("OFFSET") == 1234)
                return true;
        return false;
    };
    EXPECT_TRUE(qvtest::waitFor([&] { return statusWith(a.peer.lines("c")) && statusWith(a.peer.lines("b")); }));
}

// Two clients of the real window that number their requests alike, as clients counting from 1
// and two copies of one script do: one asks for the callsign, the other for the speed, with the
// numbers 1 to 50, a round at a time and all at once; each gets its own answers, each once. The
// same request type with the same number from both answers each asker with its own text, and a
// request left unanswered keeps nothing of another client's answer numbered the same.
TEST(ApiOutput, ClientsNumberingAlikeGetTheirOwnAnswers)
{
    ApiWindow a;
    a.f.setKey("Configuration/TCPMaxConnections", 2);
    a.start();
    ASSERT_TRUE(a.connectOther("b"));
    struct Client
    {
        QString conn, ask, answer;
    };
    Client const clients[] = {{"c", "STATION.GET_CALLSIGN", "STATION.CALLSIGN"}, {"b", "MODE.GET_SPEED", "MODE.SPEED"}};
    auto const idsOf = [&](QString const &conn, qsizetype from, QString const &type) {
        QList<qint64> ids;
        for (auto const &m : a.peer.lines(conn).mid(from))
            if (m.value("type") == type)
                ids << ApiWindow::idOf(m);
        return ids;
    };
    int const rounds = 50;
    QList<qint64> numbers;
    for (int k = 1; k <= rounds; ++k)
        numbers << k;
    // What a client got numbered 1 to 50 since `from` is the answers it asked for, each once.
    auto const expectOwnAnswers = [&](Client const &c, qsizetype from) {
        SCOPED_TRACE(c.conn.toStdString());
        QList<qint64> own;
        QStringList others;
        for (auto const &m : a.peer.lines(c.conn).mid(from)) {
            qint64 const id = ApiWindow::idOf(m);
            if (id < 1 || id > rounds)
                continue; // the program's own messages and the syncs
            if (m.value("type") == c.answer)
                own << id;
            else
                others << m.value("type").toString();
        }
        std::sort(own.begin(), own.end());
        EXPECT_EQ(own, numbers);
        EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
    };
    // Whatever either client was sent before has arrived: the window answers in order.
    qint64 syncId = 100000;
    auto const syncBoth = [&] {
        a.sync();
        qint64 const id = ++syncId;
        a.peer.send("b", ApiWindow::line("STATION.GET_CALLSIGN", "", {{"_ID", id}}));
        EXPECT_TRUE(qvtest::waitFor([&] {
            for (auto const &m : a.peer.lines("b"))
                if (ApiWindow::idOf(m) == id)
                    return true;
            return false;
        }));
    };

    // A round at a time: both ask with the same number, each waits for its answer.
    QMap<QString, qsizetype> from;
    for (auto const &c : clients)
        from[c.conn] = a.peer.lines(c.conn).size();
    for (int k = 1; k <= rounds; ++k) {
        for (auto const &c : clients)
            a.peer.send(c.conn, ApiWindow::line(c.ask, "", {{"_ID", k}}));
        for (auto const &c : clients)
            ASSERT_TRUE(qvtest::waitFor([&] {
                for (auto const &m : a.peer.lines(c.conn).mid(from[c.conn]))
                    if (ApiWindow::idOf(m) == k)
                        return true;
                return false;
            })) << c.conn.toStdString()
                << " round " << k;
    }
    syncBoth();
    for (auto const &c : clients)
        expectOwnAnswers(c, from[c.conn]);

    // All at once: each sends its 50 requests in one write.
    for (auto const &c : clients) {
        from[c.conn] = a.peer.lines(c.conn).size();
        QByteArray lines;
        for (int k = 1; k <= rounds; ++k)
            lines += ApiWindow::line(c.ask, "", {{"_ID", k}});
        a.peer.send(c.conn, lines);
    }
    for (auto const &c : clients)
        ASSERT_TRUE(qvtest::waitFor([&] { return a.peer.lines(c.conn).size() - from[c.conn] >= rounds; }))
            << c.conn.toStdString();
    syncBoth();
    for (auto const &c : clients)
        expectOwnAnswers(c, from[c.conn]);

    // The same request type and number from both: each answer tells its own asker's text.
    for (auto const &c : clients)
        from[c.conn] = a.peer.lines(c.conn).size();
    for (auto const &c : clients)
        a.peer.send(c.conn, ApiWindow::line("TX.SET_TEXT", "TEXT OF " + c.conn.toUpper(), {{"_ID", 9}}));
    for (auto const &c : clients) {
        SCOPED_TRACE(c.conn.toStdString());
        ASSERT_TRUE(qvtest::waitFor([&] { return !idsOf(c.conn, from[c.conn], "TX.TEXT").isEmpty(); }));
        syncBoth();
        auto const got = ofType(a.peer.lines(c.conn).mid(from[c.conn]), "TX.TEXT");
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got.first().value("value"), "TEXT OF " + c.conn.toUpper());
        EXPECT_EQ(ApiWindow::idOf(got.first()), 9);
    }

    // A request that is never answered, and another client's answered one with its number.
    from["c"] = a.peer.lines("c").size();
    a.sendRaw(ApiWindow::line("RIG.SET_FREQ", "", {{"_ID", 77}})); // no reply
    a.sync();
    a.peer.send("b", ApiWindow::line("STATION.GET_GRID", "", {{"_ID", 77}}));
    ASSERT_TRUE(qvtest::waitFor([&] { return !idsOf("b", 0, "STATION.GRID").isEmpty(); }));
    syncBoth();
    EXPECT_TRUE(idsOf("c", from["c"], "STATION.GRID").isEmpty());
}

TEST(ApiOutput, StatusBroadcastOnChangesAndItsRepeats)
{
    ApiWindow a{{.tcp = true, .acceptTcp = true, .udp = true}};
    auto &w = a.start();
    w.m_messageClient->set_ping_interval(3600000); // no keep-alive in between
    // The rig's first report is a dial change with a status of its own: it is in before the test's
    // statuses, as a slow machine may bring it late.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_lastDialChange != 0; }));
    qint64 const dial = w.m_rigState.rx_frequency;
    ASSERT_GT(dial, 0);
    // Statuses of this offset: start-up may still broadcast others meanwhile.
    auto const mine = [](QList<QJsonObject> const &all) {
        QList<QJsonObject> out;
        for (auto const &m : ofType(all, "STATION.STATUS"))
            if (params(m).value("OFFSET") == 1234)
                out << m;
        return out;
    };
    auto const tcp = [&] { return mine(a.peer.lines("c")).size(); };
    auto const udp = [&] { return mine(a.datagrams()).size(); };
    w.changeFreq(1234); // an offset change
    ASSERT_TRUE(qvtest::waitFor([&] { return tcp() >= 1 && udp() >= 1; }));
    auto const s = mine(a.peer.lines("c")).first();
    EXPECT_EQ(s.value("value"), "");
    EXPECT_EQ(params(s), (QJsonObject{{"_ID", -1},
                                      {"FREQ", dial + 1234},
                                      {"DIAL", dial},
                                      {"OFFSET", 1234},
                                      {"SPEED", w.m_nSubMode},
                                      {"SELECTED", w.callsignSelected(false)}}));
    EXPECT_EQ(params(mine(a.datagrams()).first()), params(s));

    // The same status again: every TCP client gets it, the UDP client leaves out the repeat...
    auto const tcpFirst = tcp();
    w.statusUpdate();
    ASSERT_TRUE(qvtest::waitFor([&] { return tcp() >= tcpFirst + 1; }));
    auto const callsignId = a.send("STATION.GET_CALLSIGN"); // ...until another datagram went out
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : a.datagrams())
            if (ApiWindow::idOf(d) == callsignId)
                return true;
        return false;
    }));
    EXPECT_EQ(udp(), 1);
    w.statusUpdate();
    ASSERT_TRUE(qvtest::waitFor([&] { return tcp() >= tcpFirst + 2; }));
    EXPECT_TRUE(qvtest::waitFor([&] { return udp() == 2; }));
}

TEST(ApiOutput, NothingGoesOutWithBothTransportsOffButTheKivoraStatus)
{
    // A socket for the KIVORA listener; the API transports are off.
    ApiWindow a{{.tcp = false, .acceptTcp = false, .udp = false}};
    quint16 const kivora = a.peer.udpBind("srv", "127.0.0.1");
    a.f.setKey("Configuration/KIVORProtocolEnabled", true);
    a.f.setKey("Configuration/KIVORServer", "127.0.0.1");
    a.f.setKey("Configuration/KIVORServerPort", kivora);
    auto &w = a.start();
    ASSERT_NE(w.m_kivorMapper, nullptr);
    QSignalSpy tcp{&w, &UI_Constructor::apiSendMessage};
    EXPECT_FALSE(w.canSendNetworkMessage());
    int const before = kivorStatusDatagrams(a);
    w.changeFreq(1300);
    w.statusUpdate();
    w.sendNetworkMessage("RX.ACTIVITY", "", {{"_ID", -1}});
    EXPECT_TRUE(qvtest::waitFor([&] { return kivorStatusDatagrams(a) > before; }));
    EXPECT_EQ(tcp.size(), 0);
    for (auto const &d : a.peer.datagrams("srv"))
        EXPECT_FALSE(d.contains("msg")) << "a JSON datagram: " << QJsonDocument(d).toJson().toStdString();
}

TEST(ApiOutput, KivoraOnTheUdpApiServerWithholdsOnlyTheUdpCopy)
{
    ApiWindow a{{.tcp = true, .acceptTcp = true, .udp = true, .kivorOnUdpServer = true}};
    auto &w = a.start();
    w.m_messageClient->set_ping_interval(3600000);
    ASSERT_NE(w.m_kivorMapper, nullptr);
    // The rig's first report sets the dial: it must be in before the test sets its own, as a slow
    // machine may bring it late.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_lastDialChange != 0; }));
    w.m_rigState.rx_frequency = 7078000;
    int const kivorBefore = kivorStatusDatagrams(a);
    w.changeFreq(1500);
    // TCP clients still get the status and the frequency; the KIVORA status still goes out.
    ASSERT_TRUE(qvtest::waitFor([&] { return !a.linesOfType("STATION.STATUS").isEmpty(); }));
    auto const f = a.ask("RIG.GET_FREQ");
    EXPECT_EQ(params(f).value("FREQ").toInteger(), 7079500);
    EXPECT_TRUE(qvtest::waitFor([&] { return kivorStatusDatagrams(a) > kivorBefore; }));

    // Even with the UDP client sending again (its port set anew), neither the status nor the
    // frequency goes there as JSON, while other replies do.
    w.setUdpApiPort(a.udpPort);
    auto const callsignId = a.send("STATION.GET_CALLSIGN");
    a.reply(callsignId);
    auto const freqId = a.send("RIG.GET_FREQ");
    a.reply(freqId);
    w.changeFreq(1600);
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : a.datagrams())
            if (ApiWindow::idOf(d) == callsignId)
                return true;
        return false;
    }));
    a.sync();
    EXPECT_TRUE(ofType(a.datagrams(), "STATION.STATUS").isEmpty());
    EXPECT_TRUE(ofType(a.datagrams(), "RIG.FREQ").isEmpty());
    EXPECT_EQ(params(a.linesOfType("STATION.STATUS").last()).value("OFFSET"), 1600);
}

TEST(ApiOutput, PrepareApiSetsUpOrStopsTheServer)
{
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp);
        ApiWindow a{{.tcp = tcp}};
        a.f.setKey("Configuration/TCPMaxConnections", 3);
        auto &w = a.start();
        QStringList order;
        QObject::connect(&w, &UI_Constructor::apiStopServer, [&] { order << "stop"; });
        QObject::connect(&w, &UI_Constructor::apiSetMaxConnections, [&](int n) { order << QString("max %1").arg(n); });
        QObject::connect(&w, &UI_Constructor::apiSetServer, [&](QString const &host, quint16 port) {
            order << QString("server %1:%2").arg(host).arg(port);
        });
        QObject::connect(&w, &UI_Constructor::apiStartServer, [&] { order << "start"; });
        w.prepareApi();
        if (tcp)
            EXPECT_EQ(order, (QStringList{"max 3", QString("server 127.0.0.1:%1").arg(a.tcpPort), "start"}));
        else
            EXPECT_EQ(order, QStringList{"stop"});
        if (tcp) { // set up again while a client is connected: the server goes on with it
            EXPECT_EQ(a.ask("STATION.GET_CALLSIGN").value("value"), "K1ABC");
            EXPECT_FALSE(a.peer.isClosed("c"));
        }
    }
}

} // namespace
