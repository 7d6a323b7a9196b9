// The Python API peer (api_peer.py) as a child process: commands go in as JSON lines, its events
// come back as JSON objects that the tests wait for.
#pragma once

#include "qt_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable JSON values in test failure messages.
inline void PrintTo(QJsonValue const &v, std::ostream *os)
{
    *os << QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).constData();
}

namespace qvtest {

// Events are kept for the life of the object and every query rescans them from the oldest. Give
// each connection or socket a new name: with a reused one, a wait can be met by the earlier
// connection's "connected" or "closed".
class ApiPeer
{
public:
    ApiPeer()
    {
        // Keeps Python's error output out of the JSON lines; pump() reads it separately and
        // reports it.
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(QStandardPaths::findExecutable(QStringLiteral("python3")), {QStringLiteral(QV_API_PEER_SCRIPT)});
        started_ = proc_.waitForStarted(30000);
    }
    ~ApiPeer()
    {
        if (proc_.state() != QProcess::NotRunning) {
            command({{"op", "quit"}});
            if (!proc_.waitForFinished(10000))
                proc_.kill();
            // kill() does not wait for the process to end, so this does; after a normal exit it
            // returns at once.
            proc_.waitForFinished(10000);
        }
    }
    bool started() const { return started_; }

    void command(QJsonObject const &cmd)
    {
        // Compact JSON contains no raw line feed, so the one added here is what ends the command.
        proc_.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
        // write() only queues the bytes. Waiting here sends them even when the caller runs no
        // event loop.
        proc_.waitForBytesWritten(10000);
    }

    // Waits until an event satisfies pred (events already seen count); returns it, or an empty object.
    QJsonObject waitEvent(std::function<bool(QJsonObject const &)> const &pred, int timeoutMs = 30000)
    {
        QJsonObject found;
        // The oldest match wins. At the deadline found is still empty, which callers test with
        // isEmpty().
        waitFor(
            [&] {
                pump();
                for (auto const &e : events_) {
                    if (pred(e)) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The comparison is by JSON type as well as content: the string "1" does not match the number
    // 1.
    QJsonObject waitEvent(QString const &ev, QString const &key, QJsonValue const &value, int timeoutMs = 30000)
    {
        return waitEvent([&](QJsonObject const &e) { return e.value("ev") == ev && e.value(key) == value; }, timeoutMs);
    }
    // A sync point: every command before it has been carried out by the peer.
    bool sync()
    {
        // A new tag per call ("1", then "2") keeps an earlier echo from satisfying this wait.
        QString const tag = QString::number(++syncs_);
        command({{"op", "echo"}, {"tag", tag}});
        return !waitEvent("echo", "tag", tag).isEmpty();
    }

    // TCP helpers.
    bool connectTo(QString const &conn, quint16 port, QString const &host = QStringLiteral("127.0.0.1"))
    {
        command({{"op", "connect"}, {"conn", conn}, {"host", host}, {"port", port}});
        // Waiting for either outcome lets a refused connection return false promptly instead of
        // using up the timeout. A timeout gives an empty object, hence false as well.
        QJsonObject const e = waitEvent([&](QJsonObject const &e) {
            return e.value("conn") == conn && (e.value("ev") == "connected" || e.value("ev") == "connect_failed");
        });
        return e.value("ev") == "connected";
    }
    void send(QString const &conn, QByteArray const &bytes)
    {
        // Hex carries bytes that a JSON string could not, such as broken UTF-8; a line feed
        // travels as "0a".
        command({{"op", "send"}, {"conn", conn}, {"hex", QString::fromLatin1(bytes.toHex())}});
    }
    // The messages received on a connection so far, in order.
    QList<QJsonObject> lines(QString const &conn)
    {
        pump();
        QList<QJsonObject> out;
        for (auto const &e : events_) {
            if (e.value("conn") == conn && e.value("ev") == "line")
                out << e.value("msg").toObject();
            // Looks at the events of all connections, so a bad line on another one fails the test
            // here too.
            EXPECT_NE(e.value("ev"), "badline") << "not JSON: " << e.value("raw").toString().toStdString();
        }
        return out;
    }
    // n counts all lines since the connection began, not new ones: to await one more, pass the
    // current count plus 1.
    bool waitLines(QString const &conn, int n, int timeoutMs = 30000)
    {
        return waitFor([&] { return lines(conn).size() >= n; }, timeoutMs);
    }
    bool waitClosed(QString const &conn, int timeoutMs = 30000)
    {
        return !waitEvent("closed", "conn", conn, timeoutMs).isEmpty();
    }
    // Does not wait: false means only that no "closed" event has arrived yet.
    bool isClosed(QString const &conn)
    {
        pump();
        for (auto const &e : events_) {
            if (e.value("ev") == "closed" && e.value("conn") == conn)
                return true;
        }
        return false;
    }

    // UDP helpers.
    quint16 udpBind(QString const &sock, QString const &host, quint16 port = 0)
    {
        command({{"op", "udp_bind"}, {"sock", sock}, {"host", host}, {"port", port}});
        QJsonObject const e = waitEvent([&](QJsonObject const &e) {
            return e.value("sock") == sock && (e.value("ev") == "udp_bound" || e.value("ev") == "udp_failed");
        });
        // An event without a port, or the empty object of a timeout, gives 0.
        return quint16(e.value("port").toInt());
    }
    void udpSend(QString const &sock, QString const &host, quint16 port, QByteArray const &bytes)
    {
        command({{"op", "udp_send"},
                 {"sock", sock},
                 {"host", host},
                 {"port", port},
                 {"hex", QString::fromLatin1(bytes.toHex())}});
    }
    QList<QJsonObject> datagrams(QString const &sock)
    {
        pump();
        QList<QJsonObject> out;
        for (auto const &e : events_) {
            if (e.value("ev") == "dgram" && e.value("sock") == sock)
                out << e;
        }
        return out;
    }
    bool waitDatagrams(QString const &sock, int n, int timeoutMs = 30000)
    {
        return waitFor([&] { return datagrams(sock).size() >= n; }, timeoutMs);
    }

    // This is the live list, and any call that pumps may append to it, so don't hold iterators
    // across such calls.
    QList<QJsonObject> const &events()
    {
        pump();
        return events_;
    }

private:
    void pump()
    {
        // Returns just what QProcess has already taken in, which happens while an event loop or
        // one of its own waits runs. A partial line stays in buffer_: after {"ev":"a"}\n{"ev one
        // event is stored and the last five bytes wait for the rest.
        buffer_ += proc_.readAllStandardOutput();
        qsizetype nl;
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            QByteArray const line = buffer_.left(nl);
            buffer_.remove(0, nl + 1);
            QJsonParseError err{};
            QJsonDocument const doc = QJsonDocument::fromJson(line, &err);
            EXPECT_EQ(err.error, QJsonParseError::NoError) << line.constData();
            events_ << doc.object();
        }
        // Any error output fails the test, even a mere warning, but does not stop it.
        QByteArray const err = proc_.readAllStandardError();
        if (!err.isEmpty())
            ADD_FAILURE() << "api_peer.py: " << err.constData();
    }

    QProcess proc_;
    QByteArray buffer_;
    QList<QJsonObject> events_;
    bool started_ = false;
    int syncs_ = 0;
};

// One local-API client of the real program on connection "c" of its own peer: requests with an
// id and their replies, and the messages the program sends unasked.
struct LocalApiClient
{
    // The test must connect this peer under the name "c" before using tell() or ask().
    ApiPeer peer;
    qint64 lastId = 500;

    static qint64 idOf(QJsonObject const &m)
    {
        // Going through a variant accepts both 777 and "777"; a missing "_ID" gives 0.
        return m.value("params").toObject().value("_ID").toVariant().toLongLong();
    }
    void tell(QString const &type, QJsonValue const &value, QJsonObject p = {})
    {
        peer.send(
            "c",
            QJsonDocument(QJsonObject{{"type", type}, {"value", value}, {"params", p}}).toJson(QJsonDocument::Compact) +
                "\n");
    }
    // The reply to one request; empty at the deadline.
    QJsonObject ask(QString const &type, QJsonValue const &value = QString{}, QJsonObject p = {})
    {
        qint64 const id = ++lastId;
        // Replaces any "_ID" the caller put in p, so the reply can be matched; the first request
        // carries 501.
        p.insert("_ID", id);
        tell(type, value, p);
        return waitFor([&](QJsonObject const &m) { return idOf(m) == id; });
    }
    // The newest message that satisfies pred, among all the client received; empty at the deadline.
    QJsonObject waitFor(std::function<bool(QJsonObject const &)> const &pred, int timeoutMs = 60000)
    {
        QJsonObject found;
        // Qualified because the member of the same name hides the free function.
        qvtest::waitFor(
            [&] {
                // No early exit, so the last match in arrival order wins, unlike in
                // ApiPeer::waitEvent(). Polling ends at the first pass with a match; a newer one
                // may still be on its way.
                for (auto const &m : peer.lines("c"))
                    if (pred(m))
                        found = m;
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    QList<QJsonObject> all() { return peer.lines("c"); }
};

} // namespace qvtest
