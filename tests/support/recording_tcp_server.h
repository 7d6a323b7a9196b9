// A loopback TCP server for tests that records every connection: when it opened and closed and
// every chunk of bytes with the time it arrived. Lives on the test's thread; the kernel accepts
// connections while a blocking client waits, and the server reads them once events run.
#pragma once
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace qvtest {

class RecordingTcpServer : public QObject
{
public:
    struct Chunk
    {
        qint64 atMs;
        QByteArray bytes;
    };
    struct Connection
    {
        qint64 openedMs = -1;
        qint64 closedMs = -1;
        QList<Chunk> chunks;
        QByteArray bytes() const
        {
            QByteArray all;
            for (auto const &c : chunks)
                all += c.bytes;
            return all;
        }
        bool closed() const { return closedMs >= 0; }
    };

    // Listens on 127.0.0.1 at a port the system picks.
    RecordingTcpServer()
    {
        clock_.start();
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { acceptAll(); });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    ~RecordingTcpServer() override
    {
        for (auto const &s : sockets_)
            if (s)
                s->disconnect(this);
    }

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    qint64 nowMs() const { return clock_.elapsed(); }
    QList<Connection> const &connections() const { return connections_; }
    int count() const { return int(connections_.size()); }
    // Every byte received, over all connections, in arrival order per connection.
    QByteArray allBytes() const
    {
        QByteArray all;
        for (auto const &c : connections_)
            all += c.bytes();
        return all;
    }
    void close() { server_.close(); }
    // Closes every open connection from the server's side, as a logger that goes away does.
    void dropAll()
    {
        for (auto const &s : sockets_)
            if (s)
                s->disconnectFromHost();
    }

private:
    void acceptAll()
    {
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            int const index = int(connections_.size());
            connections_.append(Connection{});
            connections_[index].openedMs = nowMs();
            sockets_.append(s);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, index] {
                connections_[index].chunks.append({nowMs(), s->readAll()});
            });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s, index] {
                if (auto rest = s->isOpen() ? s->readAll() : QByteArray{}; !rest.isEmpty())
                    connections_[index].chunks.append({nowMs(), rest});
                connections_[index].closedMs = nowMs();
                s->deleteLater();
            });
            if (s->bytesAvailable())
                connections_[index].chunks.append({nowMs(), s->readAll()});
        }
    }

    QElapsedTimer clock_;
    QTcpServer server_;
    QList<Connection> connections_;
    QList<QPointer<QTcpSocket>> sockets_;
};

// A TCP port on 127.0.0.1 at which nothing listens (bound briefly, then released).
inline quint16 unusedTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace qvtest
