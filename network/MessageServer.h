#pragma once
// The TCP transport of the local API: newline-delimited JSON requests from local programs,
// replies routed back to the client that asked (by "_ID", whatever its sign), the program's own
// messages sent unasked ("_ID" 0 or less) to all.
// Lives on the network thread; the main window drives it through queued signals.
//
// A client is read no faster than its requests are served: the requests are handled on the
// application's main (GUI) thread, which takes queued calls in order, so a call queued there
// behind each request comes back once the request was handled. While a client has
// Client::kMaxWaiting requests not yet handled, or replies of more than Client::kMaxUnsent bytes
// not yet taken by it, nothing more is read from its socket, and TCP holds the client back.
#include "ApiLineSplitter.h"
#include "Message.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <memory>

class QTcpSocket;
class QTimer;

class MessageServer : public QTcpServer
{
    Q_OBJECT
public:
    class Client;

    explicit MessageServer(QObject *parent = nullptr);
    ~MessageServer() override;

    // Closes the oldest clients while more than the limit are connected (0: no limit).
    void pruneConnections();
    int activeConnections() const;
    // The clients whose socket is not read now, because their requests or replies wait.
    int heldClients() const;

    QString host() const { return host_; }
    quint16 port() const { return port_; }
    int maxConnections() const { return maxConnections_; }

signals:
    // One request read from a client, identifier ensured.
    void message(Message const &message);

public slots:
    void setServer(QString const &host, quint16 port);
    void setServerHost(QString const &host);
    void setServerPort(quint16 port);
    void setMaxConnections(int n);
    void setPause(bool paused);
    bool start();
    void stop();
    // A message of the program's own: "_ID" 0 or less goes to every client; a positive one only to
    // the clients that sent a request with it, the first message with it only.
    void send(Message const &message);
    // The answer to a request: only to the clients that sent a request with its "_ID", the first
    // answer only, whatever the identifier's sign.
    void reply(Message const &message);

private slots:
    void removeClient(MessageServer::Client *client);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void closeAll();

    QString host_;
    quint16 port_ = 0;
    int maxConnections_ = 0;
    QList<Client *> clients_;
};

// One accepted connection: its socket, its line buffer and the identifiers of its requests that
// still wait for a reply.
class MessageServer::Client : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPendingIds = 1000;
    // Requests of one client handed on and not yet handled, at most.
    static constexpr int kMaxWaiting = 4;
    // Reply bytes written for one client and not yet taken by it, beyond which it is not read.
    static constexpr qint64 kMaxUnsent = qint64(1) << 20;
    // Bytes written for one client and not yet taken by it, beyond which it is closed: the events
    // that go to every client would otherwise pile up for one that reads nothing.
    static constexpr qint64 kMaxBacklog = qint64(16) << 20;

    explicit Client(MessageServer *server, QObject *parent = nullptr);
    ~Client() override;

    void setSocket(qintptr descriptor);
    // Writes one message line, when connected.
    void send(Message const &message);
    void close();
    bool isConnected() const { return connected_; }
    // Whether it awaits an answer with this identifier; it awaits no more of them afterwards.
    bool takeAwaited(qint64 id) { return ids_.removeOne(id); }
    // Its socket is not read now: its requests or its replies wait.
    bool isHeld() const;

signals:
    void closed(MessageServer::Client *client);

public slots:
    void setConnected(bool connected) { connected_ = connected; }
    void onDisconnected();
    void readyRead();

private slots:
    // One of its requests was handled.
    void served();

private:
    struct Link;

    // Takes requests from the socket while the client is not held.
    void pump();
    void handleLine(std::string const &raw);
    // Sends the error, then closes once it is written and the peer saw the end of our stream.
    void sendErrorAndClose(QString const &text);

    MessageServer *server_;
    QPointer<QTcpSocket> socket_;
    ApiLineSplitter lines_;
    QList<qint64> ids_;
    std::shared_ptr<Link> link_; // lets the GUI thread tell that a request was handled
    int waiting_ = 0;            // requests handed on and not yet handled
    bool pumping_ = false;
    bool connected_ = true;
    bool closing_ = false;
};
