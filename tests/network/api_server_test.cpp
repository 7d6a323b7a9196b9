// The TCP transport against an independent Python client over real loopback sockets. The server
// runs on its own thread, as on the network thread; a stand-in for the main window answers on the
// test thread through queued signals.
#include "MessageServer.h"
#include "api_peer.h"
#include "free_port.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace qvtest;

namespace {

// The main window's side: receives requests, answers through queued signals (a request's answer
// through the server's reply with the request's asker, the rest through send). Request types:
//   ECHO           reply "ECHO.REPLY" with the request's value
//   TEST.SILENT    no reply
//   TEST.EVENT     an event with "_ID" -1
//   TEST.SEND_ID   two messages carrying the param ID as their "_ID"
//   TEST.LATER     kept, answered "ECHO.REPLY" with the value when the test says (answerLater)
//   TEST.LIMIT     sets the connection limit to the param N, then replies
//   TEST.HOLD      runs the test's hold function, then replies "ECHO.REPLY" with the value
//   TEST.BIG       replies "TEST.BIG" with a value of the param SIZE bytes
class FakeWindow : public QObject
{
    Q_OBJECT
public:
    explicit FakeWindow(MessageServer *server) : server_(server)
    {
        connect(server, &MessageServer::message, this, &FakeWindow::onRequest);
        connect(this, &FakeWindow::apiSendMessage, server, &MessageServer::send);
        connect(this, &FakeWindow::apiSendReply, server, &MessageServer::reply);
        connect(this, &FakeWindow::apiSetMaxConnections, server, &MessageServer::setMaxConnections);
    }
    QList<Message> requests;
    std::function<void()> hold;
    // The TEST.LATER requests not yet answered, and who asked them, in the order they came.
    QList<std::pair<Message, ApiAsker>> later;

    // Answers the waiting TEST.LATER request at that place.
    void answerLater(qsizetype at)
    {
        auto const [r, asker] = later.takeAt(at);
        emit apiSendReply(Message("ECHO.REPLY", r.value(), {{"_ID", r.id()}}), asker);
    }
    // Answers every waiting TEST.LATER request, the newest first.
    void answerAllLater()
    {
        while (!later.isEmpty())
            answerLater(later.size() - 1);
    }

signals:
    void apiSendMessage(Message const &m);
    void apiSendReply(Message const &m, ApiAsker const &asker);
    void apiSetMaxConnections(int n);

private:
    void onRequest(Message const &r, ApiAsker const &asker)
    {
        requests << r;
        QString const t = r.type();
        QVariantMap const p = r.params();
        if (t == "ECHO") {
            emit apiSendReply(Message("ECHO.REPLY", r.value(), {{"_ID", r.id()}}), asker);
        } else if (t == "TEST.LATER") {
            later.append({r, asker});
        } else if (t == "TEST.EVENT") {
            emit apiSendMessage(Message("TEST.EVENT", r.value(), {{"_ID", qint64(-1)}}));
        } else if (t == "TEST.SEND_ID") {
            emit apiSendMessage(Message("TEST.FIRST", QString(), {{"_ID", p.value("ID")}}));
            emit apiSendMessage(Message("TEST.SECOND", QString(), {{"_ID", p.value("ID")}}));
        } else if (t == "TEST.HOLD") {
            if (auto h = std::exchange(hold, nullptr))
                h(); // once
            emit apiSendMessage(Message("ECHO.REPLY", r.value(), {{"_ID", r.id()}}));
        } else if (t == "TEST.BIG") {
            emit apiSendMessage(
                Message("TEST.BIG", QString(p.value("SIZE").toInt(), QLatin1Char('b')), {{"_ID", r.id()}}));
        } else if (t == "TEST.LIMIT") {
            emit apiSetMaxConnections(p.value("N").toInt());
            emit apiSendMessage(Message("TEST.LIMIT", QString(), {{"_ID", r.id()}}));
        }
    }
    MessageServer *server_;
};

QByteArray request(QString const &type, QVariantMap params = {}, QString const &value = {})
{
    QJsonObject o{{"type", type}, {"value", value}, {"params", QJsonObject::fromVariantMap(params)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n";
}

// A plain client socket connected to the server on 127.0.0.1 with a small receive buffer (set
// before connecting: the system does not grow it then); -1 when it cannot connect.
int smallBufferClient(quint16 port)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int small = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    timeval tv{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ApiServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.started()) << "python3 is missing";
        server = new MessageServer;
        server->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        thread.start();
        window = std::make_unique<FakeWindow>(server);
    }
    void TearDown() override
    {
        window.reset();
        thread.quit();
        thread.wait();
    }
    template <typename F>
    auto onServer(F f)
    {
        decltype(f()) result{};
        QMetaObject::invokeMethod(
            server, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // Listens on 127.0.0.1 (or the given host) on a free port with the given limit.
    quint16 listen(int limit, QString const &host = QStringLiteral("127.0.0.1"))
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            quint16 const port = freeTcpPort();
            bool const ok = onServer([&] {
                server->setMaxConnections(limit);
                server->setServer(host, port);
                return server->start();
            });
            if (ok)
                return port;
        }
        return 0;
    }
    // Listens without a limit and connects clients "a" and "b", both taken up by the server; the
    // port, 0 when a step failed.
    quint16 listenForTwo()
    {
        quint16 const port = listen(0);
        if (port == 0 || !peer.connectTo("a", port) || !peer.connectTo("b", port))
            return 0;
        expectEchoNext("b", "b is taken up");
        return port;
    }
    // The echo request with this value gets its reply as the connection's next line after `before` lines.
    void expectEchoNext(QString const &conn, QString const &value)
    {
        int const before = int(peer.lines(conn).size());
        peer.send(conn, request("ECHO", {}, value));
        ASSERT_TRUE(peer.waitLines(conn, before + 1)) << conn.toStdString();
        QJsonObject const next = peer.lines(conn).at(before);
        EXPECT_EQ(next.value("type"), "ECHO.REPLY") << conn.toStdString();
        EXPECT_EQ(next.value("value"), value) << conn.toStdString();
    }
    // Polls a condition without running the test thread's event loop (so the stand-in for the
    // window stays busy meanwhile), up to a generous ceiling.
    static bool pollFor(std::function<bool()> const &pred, int timeoutMs = 60000)
    {
        QDeadlineTimer const deadline(timeoutMs);
        while (!pred()) {
            if (deadline.hasExpired())
                return pred();
            QThread::msleep(1);
        }
        return true;
    }
    bool waitRequests(int n)
    {
        return waitFor([&] { return window->requests.size() >= n; }, 30000);
    }

    ApiPeer peer;
    QThread thread;
    MessageServer *server = nullptr;
    std::unique_ptr<FakeWindow> window;
};

} // namespace

TEST_F(ApiServer, SecondClientGetsConnectionsFull)
{
    quint16 const port = listen(1);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("a", port));
    expectEchoNext("a", "first");
    ASSERT_TRUE(peer.connectTo("b", port));
    ASSERT_TRUE(peer.waitClosed("b"));
    QList<QJsonObject> const b = peer.lines("b");
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].value("type"), "API.ERROR");
    EXPECT_EQ(b[0].value("value"), "Connections Full");
    EXPECT_TRUE(b[0].value("params").toObject().value("_ID").isString());
    expectEchoNext("a", "still here");
    EXPECT_EQ(onServer([&] { return server->activeConnections(); }), 1);
}

TEST_F(ApiServer, LoweringTheLimitClosesTheOldest)
{
    quint16 const port = listen(0); // no limit at first
    ASSERT_NE(port, 0);
    for (QString const c : {"a", "b", "c", "d"}) {
        ASSERT_TRUE(peer.connectTo(c, port));
        expectEchoNext(c, c);
    }
    peer.send("d", request("TEST.LIMIT", {{"N", 3}}));
    ASSERT_TRUE(peer.waitClosed("a"));
    peer.send("d", request("TEST.LIMIT", {{"N", 1}}));
    ASSERT_TRUE(peer.waitClosed("b"));
    ASSERT_TRUE(peer.waitClosed("c"));
    ASSERT_TRUE(peer.waitLines("d", 3)); // its echo and the two limit replies
    expectEchoNext("d", "newest stays");
    EXPECT_FALSE(peer.isClosed("d"));
}

TEST_F(ApiServer, ListenAddresses)
{
    struct Case
    {
        QString host;
        bool listens;
    };
    // clang-format off
    Case const cases[] = {
        {"localhost", false}, // names are not looked up
        {"", false},
        {"0.0.0.0", true},
        {"127.0.0.1", true},
    };
    // clang-format on
    for (auto const &c : cases) {
        onServer([&] {
            server->stop();
            return 0;
        });
        quint16 const port = listen(1, c.host);
        EXPECT_EQ(port != 0, c.listens) << c.host.toStdString();
        if (port != 0) {
            QString const conn = "conn" + c.host;
            ASSERT_TRUE(peer.connectTo(conn, port)) << c.host.toStdString();
            expectEchoNext(conn, c.host);
            peer.command({{"op", "close"}, {"conn", conn}});
        }
    }
    // Port 0 is refused; so is a port in use, and a second start.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(onServer([&] {
        server->stop();
        server->setServer("127.0.0.1", 0);
        return server->start();
    }));
    EXPECT_FALSE(onServer([&] {
        server->setServer("127.0.0.1", other.serverPort());
        return server->start();
    }));
    quint16 const port = listen(1);
    ASSERT_NE(port, 0);
    EXPECT_FALSE(onServer([&] { return server->start(); }));
    // A new port while listening moves the listener and closes the clients.
    ASSERT_TRUE(peer.connectTo("old", port));
    expectEchoNext("old", "x");
    quint16 const moved = freeTcpPort();
    onServer([&] {
        server->setServerPort(moved);
        return 0;
    });
    ASSERT_TRUE(peer.waitClosed("old"));
    EXPECT_FALSE(peer.connectTo("refused", port));
    ASSERT_TRUE(peer.connectTo("new", moved));
    expectEchoNext("new", "moved");
}

TEST_F(ApiServer, RepliesAreRoutedByIdentifier)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("a", port));
    ASSERT_TRUE(peer.connectTo("b", port));

    // A request without "_ID" is answered with a generated one.
    peer.send("a", request("ECHO", {}, "no id"));
    ASSERT_TRUE(peer.waitLines("a", 1));
    QJsonValue const generated = peer.lines("a")[0].value("params").toObject().value("_ID");
    EXPECT_GT(generated.toVariant().toLongLong(), 0);
    EXPECT_EQ(window->requests.last().id(), generated.toVariant().toLongLong());
    EXPECT_FALSE(window->requests.last().params().value("_ID").toString().isEmpty());

    // Both clients asked with one "_ID": both get the first message with it, neither the second.
    peer.send("a", request("TEST.SILENT", {{"_ID", 777}}));
    peer.send("b", request("TEST.SILENT", {{"_ID", "777"}}));
    ASSERT_TRUE(waitRequests(3));
    peer.send("a", request("TEST.SEND_ID", {{"ID", 777}}));
    ASSERT_TRUE(peer.waitLines("a", 2));
    ASSERT_TRUE(peer.waitLines("b", 1));
    EXPECT_EQ(peer.lines("a")[1].value("type"), "TEST.FIRST");
    EXPECT_EQ(peer.lines("b")[0].value("type"), "TEST.FIRST");
    EXPECT_EQ(peer.lines("b")[0].value("params").toObject().value("_ID"), 777);

    // -1 reaches every client; an identifier nobody sent reaches none.
    peer.send("b", request("TEST.EVENT", {}, "to all"));
    ASSERT_TRUE(peer.waitLines("a", 3));
    ASSERT_TRUE(peer.waitLines("b", 2));
    EXPECT_EQ(peer.lines("a")[2].value("value"), "to all");
    EXPECT_EQ(peer.lines("b")[1].value("value"), "to all");
    peer.send("b", request("TEST.SEND_ID", {{"ID", 424242}}));
    ASSERT_TRUE(waitRequests(6)); // its messages are queued to the server before the next requests
    // The next line of each is the answer to its next request: nothing came in between.
    expectEchoNext("a", "sync a");
    expectEchoNext("b", "sync b");
}

TEST_F(ApiServer, AReplyReachesOnlyTheClientThatAskedWhateverItsIdentifier)
{
    quint16 const port = listenForTwo();
    ASSERT_NE(port, 0);
    for (QJsonValue const &id : {QJsonValue(-7), QJsonValue(-1), QJsonValue("-3"), QJsonValue(0), QJsonValue(5)}) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).toStdString());
        int const before = int(peer.lines("a").size());
        peer.send("a", request("ECHO", {{"_ID", id.toVariant()}}, "for a"));
        ASSERT_TRUE(peer.waitLines("a", before + 1));
        QJsonObject const answer = peer.lines("a").at(before);
        EXPECT_EQ(answer.value("value"), "for a");
        qint64 const echoed = answer.value("params").toObject().value("_ID").toVariant().toLongLong();
        if (id.toVariant().toLongLong() != 0)
            EXPECT_EQ(echoed, id.toVariant().toLongLong());
        else
            EXPECT_GT(echoed, 0); // none given: the server's own
        // b asks after a's answer is out: its own answer is its next line, nothing came in between.
        expectEchoNext("b", "only mine");
    }

    // A request numbered -1 still waits while an event with -1 goes to everyone; its answer then
    // reaches the client that asked alone.
    peer.send("a", request("TEST.LATER", {{"_ID", -1}}, "a's answer"));
    ASSERT_TRUE(waitFor([&] { return window->later.size() == 1; }));
    int const a0 = int(peer.lines("a").size()), b0 = int(peer.lines("b").size());
    peer.send("b", request("TEST.EVENT", {}, "to all"));
    ASSERT_TRUE(peer.waitLines("a", a0 + 1));
    ASSERT_TRUE(peer.waitLines("b", b0 + 1));
    EXPECT_EQ(peer.lines("a").at(a0).value("value"), "to all");
    EXPECT_EQ(peer.lines("b").at(b0).value("value"), "to all");
    window->answerAllLater();
    ASSERT_TRUE(peer.waitLines("a", a0 + 2));
    EXPECT_EQ(peer.lines("a").at(a0 + 1).value("value"), "a's answer");
    expectEchoNext("b", "b got no answer");
    expectEchoNext("a", "the answer came once");
}

// Two clients that number their requests alike, as clients counting from 1 and two copies of one
// script do: every answer reaches the client whose request it answers, exactly once, asked one
// round at a time or all at once, answered at once or later, in another order.
TEST_F(ApiServer, ClientsNumberingAlikeGetTheirOwnAnswers)
{
    quint16 const port = listenForTwo();
    ASSERT_NE(port, 0);
    struct Case
    {
        char const *name;
        bool pipelined; // all requests in one write, else a round per number
        bool later;     // the window answers once both wait, the newest first
    };
    // clang-format off
    Case const cases[] = {
        {"one at a time, answered at once", false, false},
        {"one at a time, answered later",   false, true},
        {"pipelined, answered at once",     true,  false},
        {"pipelined, answered later",       true,  true},
    };
    // clang-format on
    int const rounds = 50;
    QStringList const clients{"a", "b"};
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        QString const type = c.later ? "TEST.LATER" : "ECHO";
        QMap<QString, int> before;
        for (auto const &conn : clients)
            before[conn] = int(peer.lines(conn).size());
        auto const ask = [&](int from, int to) {
            for (auto const &conn : clients) {
                QByteArray lines;
                for (int k = from; k <= to; ++k)
                    lines += request(type, {{"_ID", k}}, conn + QString::number(k));
                peer.send(conn, lines);
            }
            if (c.later) {
                ASSERT_TRUE(waitFor([&] { return window->later.size() == 2 * (to - from + 1); }));
                window->answerAllLater();
            }
            for (auto const &conn : clients)
                ASSERT_TRUE(peer.waitLines(conn, before[conn] + to)) << conn.toStdString();
        };
        if (c.pipelined) {
            ask(1, rounds);
        } else {
            for (int k = 1; k <= rounds && !HasFatalFailure(); ++k)
                ask(k, k);
        }
        ASSERT_FALSE(HasFatalFailure());
        for (auto const &conn : clients) {
            SCOPED_TRACE(conn.toStdString());
            QMap<qint64, QStringList> answers; // by "_ID"
            for (auto const &line : peer.lines(conn).mid(before[conn]))
                answers[line.value("params").toObject().value("_ID").toVariant().toLongLong()]
                    << line.value("value").toString();
            for (int k = 1; k <= rounds; ++k)
                EXPECT_EQ(answers.value(k).join(' ').toStdString(), (conn + QString::number(k)).toStdString())
                    << "_ID " << k;
            expectEchoNext(conn, "nothing more"); // no answer came twice or late
        }
    }
}

// The same request from two clients with the same number: each gets one answer, when its own
// request is answered; and a client gone before its answer leaves it to nobody, not to the next
// one that asks with its number, likely on its reused socket.
TEST_F(ApiServer, AnAnswerWaitsForItsOwnRequestOnly)
{
    quint16 const port = listenForTwo();
    ASSERT_NE(port, 0);
    auto const waiting = [&](QString const &who) {
        for (qsizetype i = 0; i < window->later.size(); ++i)
            if (window->later.at(i).first.params().value("WHO").toString() == who)
                return i;
        return qsizetype(-1);
    };
    for (QString const first : {"a", "b"}) {
        SCOPED_TRACE("answered first: " + first.toStdString());
        QString const second = first == "a" ? "b" : "a";
        int const firstHad = int(peer.lines(first).size()), secondHad = int(peer.lines(second).size());
        for (auto const &conn : {first, second})
            peer.send(conn, request("TEST.LATER", {{"_ID", 7}, {"WHO", conn}}, "same"));
        ASSERT_TRUE(waitFor([&] { return window->later.size() == 2; }));
        window->answerLater(waiting(first));
        ASSERT_TRUE(peer.waitLines(first, firstHad + 1));
        EXPECT_EQ(peer.lines(first).at(firstHad).value("value"), "same");
        expectEchoNext(second, "mine still waits");
        ASSERT_EQ(peer.lines(second).size(), secondHad + 1) << "the other's answer came";
        window->answerLater(waiting(second));
        ASSERT_TRUE(peer.waitLines(second, secondHad + 2));
        EXPECT_EQ(peer.lines(second).at(secondHad + 1).value("value"), "same");
        EXPECT_EQ(peer.lines(second).at(secondHad + 1).value("params").toObject().value("_ID"), 7);
        expectEchoNext(first, "one answer only");
    }

    // A client that hangs up before its answer, and a newcomer asking with its number.
    ASSERT_TRUE(peer.connectTo("gone", port));
    peer.send("gone", request("TEST.LATER", {{"_ID", 1}, {"WHO", "gone"}}, "for gone"));
    ASSERT_TRUE(waitFor([&] { return window->later.size() == 1; }));
    peer.command({{"op", "close"}, {"conn", "gone"}});
    ASSERT_TRUE(waitFor([&] { return onServer([&] { return server->activeConnections(); }) == 2; }));
    ASSERT_TRUE(peer.connectTo("new", port));
    peer.send("new", request("TEST.LATER", {{"_ID", 1}, {"WHO", "new"}}, "for new"));
    ASSERT_TRUE(waitFor([&] { return window->later.size() == 2; }));
    window->answerLater(waiting("gone"));
    expectEchoNext("new", "not the gone one's");
    ASSERT_EQ(peer.lines("new").size(), 1) << "the gone client's answer came";
    window->answerLater(waiting("new"));
    ASSERT_TRUE(peer.waitLines("new", 2));
    EXPECT_EQ(peer.lines("new").at(1).value("value"), "for new");
    expectEchoNext("new", "once");
    for (auto const &conn : {"a", "b"})
        expectEchoNext(conn, "nothing for us");
}

TEST_F(ApiServer, LinesBlankSplitMalformedAndPipelined)
{
    quint16 const port = listen(1);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("a", port));

    // Blank and carriage-return lines are silent; CR LF ends a request like LF.
    peer.send("a", "   \n\r\n\t \n\n");
    peer.send("a", request("ECHO", {{"_ID", 5}}, "crlf").replace("\n", "\r\n"));
    ASSERT_TRUE(peer.waitLines("a", 1));
    EXPECT_EQ(peer.lines("a")[0].value("value"), "crlf");
    EXPECT_EQ(window->requests.size(), 1);

    // Bad lines each get their error, and the lines behind them in the same segment are read.
    peer.send("a", "not json\n" + request("ECHO", {{"_ID", 6}}, "after bad") + "[1,2]\n" +
                       request("ECHO", {{"_ID", 7}}, "after array") + "{\"type\":5,\"params\":[]}\n");
    ASSERT_TRUE(peer.waitLines("a", 5));
    // Errors are written by the server at once, replies come back from the window: compare each
    // kind in its own order.
    QStringList errors, replies;
    for (auto const &x : peer.lines("a").mid(1))
        (x.value("type") == "API.ERROR" ? errors : replies) << x.value("value").toString();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].endsWith(": json parsing error")) << errors[0].toStdString();
    EXPECT_GT(errors[0].size(), QString(": json parsing error").size());
    EXPECT_EQ(errors[1], "json not an object");
    EXPECT_EQ(replies, (QStringList{"after bad", "after array"}));
    ASSERT_TRUE(waitRequests(4));
    EXPECT_TRUE(window->requests[3].type().isEmpty()); // lenient members: handed on, empty type

    // A request split over segments is taken at its line feed, once.
    QByteArray const whole = request("ECHO", {{"_ID", 8}, {"TEXT", "ÄÖ 中文"}}, "split");
    peer.send("a", whole.left(10));
    ASSERT_TRUE(peer.sync());
    peer.send("a", whole.mid(10, 7));
    ASSERT_TRUE(peer.sync());
    EXPECT_EQ(window->requests.size(), 4);
    peer.send("a", whole.mid(17));
    ASSERT_TRUE(peer.waitLines("a", 6));
    EXPECT_EQ(peer.lines("a")[5].value("value"), "split");
    ASSERT_TRUE(waitRequests(5));
    EXPECT_EQ(window->requests[4].params().value("TEXT").toString(), QStringLiteral("ÄÖ 中文"));

    // Pipelined requests are all answered, in order.
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += request("ECHO", {{"_ID", 1000 + i}}, QString::number(i));
    peer.send("a", many);
    ASSERT_TRUE(peer.waitLines("a", 206));
    QList<QJsonObject> const all = peer.lines("a");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(all[6 + i].value("value"), QString::number(i));
}

TEST_F(ApiServer, OnlyTheLatestThousandIdentifiersAreKept)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("a", port));
    ASSERT_TRUE(peer.connectTo("other", port)); // asks for the messages, so that a's list stays as it is
    QByteArray many;
    for (int i = 1; i <= 1001; ++i)
        many += request("TEST.SILENT", {{"_ID", i}});
    peer.send("a", many);
    ASSERT_TRUE(waitRequests(1001));
    peer.send("other", request("TEST.SEND_ID", {{"ID", 1}}));
    peer.send("other", request("TEST.SEND_ID", {{"ID", 2}}));
    ASSERT_TRUE(waitRequests(1003));
    ASSERT_TRUE(peer.waitLines("a", 1));
    expectEchoNext("a", "sync");
    QList<QJsonObject> const l = peer.lines("a");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("type"), "TEST.FIRST");
    EXPECT_EQ(l[0].value("params").toObject().value("_ID"), 2);
}

// A client that sends far ahead of its replies: while the window works on one of its requests
// (held here on the window's thread), the server hands on only a few more and stops reading its
// socket; a second client is still read and answered, and afterwards every request of both is
// answered, in order.
TEST_F(ApiServer, AClientRunningAheadIsReadNoFasterThanItIsServed)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("greedy", port));
    ASSERT_TRUE(peer.connectTo("polite", port));
    expectEchoNext("polite", "hello");
    int const before = int(window->requests.size());

    // The requests as the server hands them on, counted on its own thread.
    std::atomic<int> handedOn{0};
    QObject::connect(
        server, &MessageServer::message, server, [&handedOn](Message const &) { ++handedOn; }, Qt::DirectConnection);

    int const n = 2000;
    bool held = false, politeRead = false, holdDone = false;
    int handedWhileHeld = 0;
    window->hold = [&] {
        // The window is busy: wait until the server either stops reading the greedy client or
        // has handed on all its requests (which it must not).
        held = pollFor([&] { return onServer([&] { return server->heldClients(); }) == 1 || handedOn == n; });
        handedWhileHeld = handedOn;
        held = held && handedOn < n;
        peer.send("polite", request("ECHO", {{"_ID", 99999}}, "meanwhile"));
        politeRead = pollFor([&] { return handedOn == handedWhileHeld + 1; });
        holdDone = true;
    };
    // Distinct identifiers: each request gets its own reply.
    QByteArray many = request("TEST.HOLD", {{"_ID", 1000}}, "0");
    for (int i = 1; i < n; ++i)
        many += request("ECHO", {{"_ID", 1000 + i}}, QString::number(i));
    peer.send("greedy", many);

    ASSERT_TRUE(waitFor([&] { return holdDone; }, 120000));
    EXPECT_TRUE(held) << "all " << handedWhileHeld << " requests were read while the window was busy";
    EXPECT_LE(handedWhileHeld, MessageServer::Client::kMaxWaiting);
    EXPECT_TRUE(politeRead) << "the second client was not read while the first was held";
    ASSERT_TRUE(waitRequests(before + n + 1));
    ASSERT_TRUE(peer.waitLines("greedy", n, 120000)) << peer.lines("greedy").size() << " replies";
    QList<QJsonObject> const greedy = peer.lines("greedy");
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(greedy[i].value("value"), QString::number(i)) << i;
    ASSERT_TRUE(peer.waitLines("polite", 2));
    EXPECT_EQ(peer.lines("polite")[1].value("value"), "meanwhile");
    // The second client's request was taken soon after the busy one, not behind the whole queue.
    auto const &r = window->requests;
    qsizetype const at =
        std::find_if(r.begin() + before, r.end(), [](Message const &m) { return m.value() == "meanwhile"; }) -
        (r.begin() + before);
    EXPECT_LE(at, 1 + 2 * MessageServer::Client::kMaxWaiting);
    EXPECT_EQ(onServer([&] { return server->heldClients(); }), 0);
}

// A client that asks for large replies and does not read them: once 1 MiB of them waits to be
// written, its requests are no longer read; when it reads again, every reply comes.
TEST_F(ApiServer, AClientThatDoesNotReadItsRepliesIsNotRead)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    int const fd = smallBufferClient(port);
    ASSERT_GE(fd, 0);
    int const before = int(window->requests.size());

    // 100 replies of 256 KiB: far more than the system's socket buffers and the bound hold.
    int const n = 100;
    QByteArray many;
    for (int i = 0; i < n; ++i)
        many += request("TEST.BIG", {{"_ID", 2000 + i}, {"SIZE", 256 * 1024}});
    std::atomic<int> handedOn{0};
    QObject::connect(
        server, &MessageServer::message, server, [&handedOn](Message const &) { ++handedOn; }, Qt::DirectConnection);
    ASSERT_EQ(::send(fd, many.constData(), size_t(many.size()), MSG_NOSIGNAL), many.size());
    // Held with every request it was given handled: held for its replies.
    bool const held = waitFor(
        [&] {
            int const handled = int(window->requests.size()) - before;
            return handled > MessageServer::Client::kMaxWaiting && handled == handedOn &&
                   onServer([&] { return server->heldClients(); }) == 1;
        },
        60000);
    int const handled = int(window->requests.size()) - before;
    EXPECT_TRUE(held) << handled << " requests handled";
    EXPECT_LT(handled, n);

    // Reading again lets the rest through.
    int lines = 0;
    QDeadlineTimer const ceiling(120000);
    std::vector<char> buf(1 << 20);
    while (lines < n && !ceiling.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ssize_t const got = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
        if (got > 0)
            lines += int(std::count(buf.begin(), buf.begin() + got, '\n'));
        else if (got == 0)
            break;
        else
            QThread::msleep(1);
    }
    ::close(fd);
    EXPECT_EQ(lines, n);
    EXPECT_EQ(int(window->requests.size()) - before, n);
}

// Events go to every client whether it asked or not: one that takes none of them is closed once
// they pass the backlog bound, and the others keep theirs.
TEST_F(ApiServer, AClientThatTakesNoEventsIsClosedPastTheBacklogBound)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    int const fd = smallBufferClient(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(peer.connectTo("reader", port));
    ASSERT_TRUE(waitFor([&] { return onServer([&] { return server->activeConnections(); }) == 2; }));

    // Events of 256 KiB, twice the bound in all, in batches the reader takes before the next.
    QString const payload(256 * 1024, QLatin1Char('e'));
    int const n = int(2 * MessageServer::Client::kMaxBacklog / payload.size());
    int const batch = 8;
    for (int sent = 0; sent < n; sent += batch) {
        onServer([&] {
            for (int i = 0; i < batch; ++i)
                server->send(Message("TEST.EVENT", payload, {{"_ID", qint64(-1)}}));
            return true;
        });
        ASSERT_TRUE(waitFor([&] { return int(peer.lines("reader").size()) >= sent + batch; }, 60000)) << sent;
    }
    EXPECT_TRUE(waitFor([&] { return onServer([&] { return server->activeConnections(); }) == 1; }));
    ::close(fd);
}

TEST_F(ApiServer, EndlessLineClosesItsClientOnly)
{
    quint16 const port = listen(0);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("flood", port));
    ASSERT_TRUE(peer.connectTo("calm", port));
    // A request, then 3 MiB without a line feed.
    peer.send("flood", request("ECHO", {{"_ID", 1}}, "before"));
    ASSERT_TRUE(peer.waitLines("flood", 1)); // replies still on their way when the line overflows are lost
    peer.command({{"op", "flood"}, {"conn", "flood"}, {"bytes", 3 << 20}});
    expectEchoNext("calm", "during");
    ASSERT_TRUE(peer.waitClosed("flood", 60000));
    QList<QJsonObject> const l = peer.lines("flood");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("value"), "before");
    EXPECT_EQ(l[1].value("type"), "API.ERROR");
    EXPECT_EQ(l[1].value("value"), "Line too long");
    expectEchoNext("calm", "after");
    EXPECT_EQ(onServer([&] { return server->activeConnections(); }), 1);

    // A line of exactly the bound is still a request; one byte more is not.
    ASSERT_TRUE(peer.connectTo("edge", port));
    QByteArray const head = R"({"type":"ECHO","value":"edge","params":{"PAD":")";
    QByteArray const tail = R"("}})";
    QByteArray const pad(int(ApiLineSplitter::kDefaultMaxLine) - head.size() - tail.size(), 'p');
    peer.send("edge", head + pad + tail + "\n");
    ASSERT_TRUE(peer.waitLines("edge", 1, 60000));
    EXPECT_EQ(peer.lines("edge")[0].value("value"), "edge");
    peer.send("edge", head + pad + "q" + tail + "\n");
    ASSERT_TRUE(peer.waitClosed("edge", 60000));
    EXPECT_EQ(peer.lines("edge").last().value("value"), "Line too long");
}

TEST_F(ApiServer, RandomSegmentsNeverStopTheServer)
{
    quint16 const port = listen(1);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(peer.connectTo("a", port));
    unsigned const seed = 777u;
    std::mt19937 rng(seed);
    QByteArray const seeds[] = {request("ECHO", {{"_ID", 1}}, "x"),
                                request("TEST.SILENT", {{"LIST", QVariantList{1, "a"}}}),
                                "{\"type\":\"ECHO\",\"params\":{\"_ID\":\"9\"}}\r\n", "[]\n", "\n"};
    int lineFeeds = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray chunk = seeds[rng() % std::size(seeds)];
        for (int k = int(rng() % 4); k > 0; --k) {
            int const pos = chunk.isEmpty() ? 0 : int(rng() % chunk.size());
            switch (rng() % 3) {
            case 0:
                if (!chunk.isEmpty())
                    chunk[pos] = char(rng());
                break;
            case 1:
                chunk.remove(pos, 1 + int(rng() % 5));
                break;
            default:
                chunk.insert(pos, char(rng() % 2 ? '\n' : rng()));
                break;
            }
        }
        lineFeeds += int(chunk.count('\n'));
        peer.send("a", chunk);
    }
    // Every line got at most one answer, and the connection still works.
    peer.send("a", "\n" + request("ECHO", {}, "alive"));
    ASSERT_TRUE(waitFor(
        [&] {
            auto const l = peer.lines("a");
            return std::any_of(l.begin(), l.end(), [](QJsonObject const &o) { return o.value("value") == "alive"; });
        },
        30000));
    EXPECT_LE(peer.lines("a").size(), lineFeeds + 2) << "seed " << seed;
    EXPECT_FALSE(peer.isClosed("a"));
}

#include "api_server_test.moc"
