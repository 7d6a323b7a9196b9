// A stand-in APRS-IS server on its own thread: listens on 127.0.0.1 at a free port, records the
// bytes of every connection, pushes lines to the open ones and drops them on demand.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace qvtest {
class FakeAprsServer
{
public:
    FakeAprsServer()
    {
        thread_.start();
        worker_ = new QObject;
        worker_->moveToThread(&thread_);
        run([this] {
            server_ = new QTcpServer{worker_};
            QObject::connect(server_, &QTcpServer::newConnection, worker_, [this] { accept(); });
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        });
    }
    ~FakeAprsServer()
    {
        QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_.quit();
        thread_.wait();
    }
    FakeAprsServer(FakeAprsServer const &) = delete;
    FakeAprsServer &operator=(FakeAprsServer const &) = delete;

    quint16 port() const { return port_; }

    // Bytes of each connection so far, in order of connection.
    QList<QByteArray> connections() const
    {
        QMutexLocker lock{&mutex_};
        return received_;
    }
    int connectionCount() const { return int(connections().size()); }
    int openCount() const
    {
        QMutexLocker lock{&mutex_};
        return open_;
    }
    // Complete lines of one connection (line ends removed).
    QList<QByteArray> lines(int connection) const
    {
        QList<QByteArray> out;
        QList<QByteArray> const all = connections();
        if (connection < 0 || connection >= all.size())
            return out;
        QList<QByteArray> parts = all[connection].split('\n');
        parts.removeLast(); // the unfinished rest
        return parts;
    }
    // Every complete line over all connections.
    QList<QByteArray> allLines() const
    {
        QList<QByteArray> out;
        for (int i = 0; i < connectionCount(); ++i)
            out += lines(i);
        return out;
    }

    // Writes the bytes to every open connection.
    void push(QByteArray const &bytes)
    {
        run([this, bytes] {
            for (auto const &s : sockets_)
                if (s && s->state() == QAbstractSocket::ConnectedState) {
                    s->write(bytes);
                    s->flush();
                }
        });
    }
    // Closes every open connection from the server's side.
    void dropAll()
    {
        run([this] {
            for (auto const &s : sockets_)
                if (s)
                    s->disconnectFromHost();
        });
    }

private:
    template <typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(worker_, f, Qt::BlockingQueuedConnection);
    }

    void accept()
    {
        while (QTcpSocket *s = server_->nextPendingConnection()) {
            int index = 0;
            {
                QMutexLocker lock{&mutex_};
                index = int(received_.size());
                received_.append(QByteArray{});
                ++open_;
            }
            sockets_.append(s);
            QObject::connect(s, &QTcpSocket::readyRead, worker_, [this, s, index] {
                QByteArray const bytes = s->readAll();
                QMutexLocker lock{&mutex_};
                received_[index] += bytes;
            });
            QObject::connect(s, &QTcpSocket::disconnected, worker_, [this, s, index] {
                QByteArray const bytes = s->readAll();
                {
                    QMutexLocker lock{&mutex_};
                    received_[index] += bytes;
                    --open_;
                }
                s->deleteLater();
            });
        }
    }

    QThread thread_;
    QObject *worker_ = nullptr;
    QTcpServer *server_ = nullptr;
    QList<QPointer<QTcpSocket>> sockets_;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QList<QByteArray> received_;
    int open_ = 0;
};
} // namespace qvtest
