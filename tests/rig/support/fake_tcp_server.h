// A loopback TCP server for rig tests that runs on a thread of its own, so that a rig object
// doing blocking socket waits on the test thread still gets its answers.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace qvtest {

class FakeTcpServer;

// Lives on the server thread; owns the listening socket and the connections.
class FakeTcpWorker : public QObject
{
    Q_OBJECT
public:
    explicit FakeTcpWorker(FakeTcpServer *owner);

    quint16 listen();
    void shutdown();
    // Writes the pieces one after another, gap_ms apart (0: all at once).
    void send(QTcpSocket *socket, QList<QByteArray> pieces, int gap_ms);
    void send_later(QTcpSocket *socket, QList<QByteArray> pieces, int delay_ms, int gap_ms);
    void drop(QTcpSocket *socket);
    // Reads and consumes whatever has arrived on every connection.
    void drain();

private:
    void handle_connection();

    FakeTcpServer *owner;
    QTcpServer *server = nullptr;
    QHash<QTcpSocket *, QByteArray> buffers;
};

class FakeTcpServer
{
public:
    FakeTcpServer();
    virtual ~FakeTcpServer();
    FakeTcpServer(FakeTcpServer const &) = delete;
    FakeTcpServer &operator=(FakeTcpServer const &) = delete;

    // Starts the thread and listens on 127.0.0.1 at a free port; returns the port.
    quint16 start();
    void stop();
    quint16 port() const { return port_; }
    // "127.0.0.1:<port>", the rig's network server text.
    QString server_text() const;

    // Every command received, in order, as the text the client sent (framing removed).
    QStringList log() const;
    // The log once everything the clients have written has been read and consumed: commands
    // without a reply may still be on their way when the client returns. Settled by the
    // kernel's own queue counts (the clients' unacknowledged bytes, read from /proc), then
    // by draining the connections on the server thread; never by waiting for a quiet spell.
    QStringList settled_log();
    void clear_log();
    int connections() const;
    // Bytes received that did not form a valid command.
    QStringList rejects() const;

    // Runs fn on the server thread and waits for it.
    void run_on_server_thread(std::function<void()> fn);

protected:
    friend class FakeTcpWorker;
    // Server thread: consume complete commands from buffer (leave a partial one in place).
    virtual void consume(QTcpSocket *socket, QByteArray &buffer) = 0;
    virtual void connected(QTcpSocket *) {}

    void record(QString const &command);
    void reject(QString const &what);
    void send(QTcpSocket *socket, QList<QByteArray> pieces, int delay_ms = 0, int gap_ms = 0);
    void drop(QTcpSocket *socket);

    mutable QMutex mutex;

private:
    QThread thread;
    FakeTcpWorker *worker = nullptr;
    quint16 port_ = 0;
    QStringList log_;
    QStringList rejects_;
    int connections_ = 0;
};

} // namespace qvtest
