/*
 * Accepts loopback connections and turns incoming bytes into logged commands and replies, all on
 * one server thread. A worker object keeps a buffer per socket; each arrival is appended there and
 * handed to the derived class's consume(), which takes complete commands out and answers through
 * send() or drop(). Those two call the worker directly, so they belong on the server thread. The
 * log, the rejects and the connection count are shared with the test thread under one mutex, while
 * start(), stop() and run_on_server_thread() cross over by blocking queued calls.
 */
#include "fake_tcp_server.h"

#include <QDeadlineTimer>
#include <QFile>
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
    // keys() returns a copy, which the loop needs: abort() emits disconnected at once, and its
    // handler removes the socket from buffers.
    for (auto *s : buffers.keys())
        s->abort();
    buffers.clear();
    delete server;
    server = nullptr;
}

void FakeTcpWorker::handle_connection()
{
    while (auto *socket = server->nextPendingConnection()) {
        // A pending socket starts as a child of the server; with the worker as parent it does not
        // die with the server.
        socket->setParent(this);
        buffers.insert(socket, {});
        {
            QMutexLocker lock{&owner->mutex};
            ++owner->connections_;
        }
        // Called with the mutex released, as it is not recursive and an override may call
        // record().
        owner->connected(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // After drop() the socket has no entry, and operator[] below would create a new one.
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

// With a gap, one piece is written per call and the rest go to a timer: three pieces 30 ms apart
// leave at about 0, 30 and 60 ms.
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
    // The socket may be deleted before the timer fires; the guard is null then and the pieces are
    // discarded.
    QPointer<QTcpSocket> guard{socket};
    QTimer::singleShot(delay_ms, this, [this, guard, pieces, gap_ms] {
        if (guard)
            send(guard, pieces, gap_ms);
    });
}

void FakeTcpWorker::drain()
{
    for (auto *socket : buffers.keys()) {
        // reading emits readyRead, whose handler consumes the bytes
        while (buffers.contains(socket) && socket->waitForReadyRead(0)) {
        }
    }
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
    // The worker is deleted on its own thread, where its sockets and timers live. Calling this
    // from the server thread would deadlock.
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

namespace {
// Bytes that sockets connected to 127.0.0.1:port have written but the server side has not yet
// acknowledged, from the kernel's table of TCP sockets (-1 when it cannot be read).
qint64 unacknowledged_towards(quint16 port)
{
    QFile table{"/proc/net/tcp"};
    if (!table.open(QFile::ReadOnly))
        return -1;
    // The table shows the port as four upper-case hex digits: 8080 is 1F90, 80 is 0050.
    auto const remote = QByteArray{"0100007F:"} + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    qint64 total{0};
    for (auto const &line : table.readAll().split('\n')) {
        auto const fields = line.simplified().split(' ');
        // Field 2 is the remote address and field 4 the send and receive queues in hex, so
        // 0000001A:00000000 adds 26.
        if (fields.size() > 4 && fields[2] == remote)
            total += fields[4].split(':').value(0).toLongLong(nullptr, 16);
    }
    return total;
}
} // namespace

QStringList FakeTcpServer::settled_log()
{
    if (worker) {
        // no event processing here: the client lives on this thread and must not be driven
        QDeadlineTimer deadline{30000};
        // An unreadable table gives -1, which ends the wait at once and leaves only the drain.
        while (unacknowledged_towards(port_) > 0 && !deadline.hasExpired())
            QThread::msleep(1);
        run_on_server_thread([this] { worker->drain(); });
    }
    return log();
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
