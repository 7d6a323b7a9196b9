#include "fake_tcp_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace qvtest {

FakeTcpWorker::FakeTcpWorker(FakeTcpServer *o) : owner{o} {}

quint16 FakeTcpWorker::listen()
{
    server = new QTcpServer{this};
    connect(server, &QTcpServer::newConnection, this, &FakeTcpWorker::handle_connection);
    if (!server->listen(QHostAddress::LocalHost, 0))
        return 0;
    return server->serverPort();
}

void FakeTcpWorker::shutdown()
{
    if (server)
        server->close();
    for (auto *s : buffers.keys())
        s->abort();
    buffers.clear();
    delete server;
    server = nullptr;
}

void FakeTcpWorker::handle_connection()
{
    while (auto *socket = server->nextPendingConnection()) {
        socket->setParent(this);
        buffers.insert(socket, {});
        {
            QMutexLocker lock{&owner->mutex};
            ++owner->connections_;
        }
        owner->connected(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (!buffers.contains(socket))
                return;
            auto &buffer = buffers[socket];
            buffer += socket->readAll();
            owner->consume(socket, buffer);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeTcpWorker::send(QTcpSocket *socket, QList<QByteArray> pieces, int gap_ms)
{
    if (pieces.isEmpty() || !buffers.contains(socket))
        return;
    if (gap_ms <= 0) {
        for (auto const &p : pieces)
            socket->write(p);
        socket->flush();
        return;
    }
    socket->write(pieces.takeFirst());
    socket->flush();
    if (!pieces.isEmpty())
        send_later(socket, pieces, gap_ms, gap_ms);
}

void FakeTcpWorker::send_later(QTcpSocket *socket, QList<QByteArray> pieces, int delay_ms, int gap_ms)
{
    QPointer<QTcpSocket> guard{socket};
    QTimer::singleShot(delay_ms, this, [this, guard, pieces, gap_ms] {
        if (guard)
            send(guard, pieces, gap_ms);
    });
}

void FakeTcpWorker::drop(QTcpSocket *socket)
{
    if (buffers.contains(socket)) {
        buffers.remove(socket);
        socket->abort();
        socket->deleteLater();
    }
}

FakeTcpServer::FakeTcpServer() = default;

FakeTcpServer::~FakeTcpServer()
{
    // Derived classes call stop() in their destructors; this is the last resort.
    stop();
}

quint16 FakeTcpServer::start()
{
    worker = new FakeTcpWorker{this};
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        worker, [this] { port_ = worker->listen(); }, Qt::BlockingQueuedConnection);
    return port_;
}

void FakeTcpServer::stop()
{
    if (!worker)
        return;
    QMetaObject::invokeMethod(
        worker,
        [this] {
            worker->shutdown();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    worker = nullptr;
    thread.quit();
    thread.wait();
}

QString FakeTcpServer::server_text() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

QStringList FakeTcpServer::log() const
{
    QMutexLocker lock{&mutex};
    return log_;
}

QStringList FakeTcpServer::settled_log(int quiet_ms) const
{
    auto previous = log();
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(quiet_ms);
        auto now = log();
        if (now == previous)
            return now;
        previous = now;
    }
    return previous;
}

void FakeTcpServer::clear_log()
{
    QMutexLocker lock{&mutex};
    log_.clear();
}

int FakeTcpServer::connections() const
{
    QMutexLocker lock{&mutex};
    return connections_;
}

QStringList FakeTcpServer::rejects() const
{
    QMutexLocker lock{&mutex};
    return rejects_;
}

void FakeTcpServer::run_on_server_thread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(worker, fn, Qt::BlockingQueuedConnection);
}

void FakeTcpServer::record(QString const &command)
{
    QMutexLocker lock{&mutex};
    log_ << command;
}

void FakeTcpServer::reject(QString const &what)
{
    QMutexLocker lock{&mutex};
    rejects_ << what;
}

void FakeTcpServer::send(QTcpSocket *socket, QList<QByteArray> pieces, int delay_ms, int gap_ms)
{
    if (delay_ms > 0)
        worker->send_later(socket, pieces, delay_ms, gap_ms);
    else
        worker->send(socket, pieces, gap_ms);
}

void FakeTcpServer::drop(QTcpSocket *socket) { worker->drop(socket); }

} // namespace qvtest
