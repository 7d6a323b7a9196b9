#pragma once
// The TCP transport of the local API: newline-delimited JSON requests from local programs, each
// handed on with its asker; each answer comes back with the asker of its request and goes to that
// client alone, once, whatever "_ID" it and other clients use; the program's own messages sent
// unasked ("_ID" 0 or less) go to all.
// Lives on the network thread; the main window drives it through queued signals.
//
// A client is read no faster than its requests are served: the requests are handled on the
// application's main (GUI) thread, which takes queued calls in order, so a call queued there
// behind each request comes back once the request was handled. While a client has
// Client::kMaxWaiting requests not yet handled, or replies of more than Client::kMaxUnsent bytes
// not yet taken by it, nothing more is read from its socket, and TCP holds the client back.
#include "ApiAsker.h"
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
    // One request read from a client, identifier ensured, and who asked it: its answer goes back
    // to reply with that asker.
    void message(Message const &message, ApiAsker const &asker);

public slots:
    void setServer(QString const &host, quint16 port);
    void setServerHost(QString const &host);
    void setServerPort(quint16 port);
    void setMaxConnections(int n);
    void setPause(bool paused);
    bool start();
    void stop();
    // A message of the program's own: "_ID" 0 or less goes to every client; a positive one only to
    // the clients with a request of that "_ID" still unanswered, as the answer of the oldest.
    void send(Message const &message);
    // The answer to the request of that asker: to its client alone, once, whatever its "_ID";
    // nothing when the client is gone or the request was answered already.
    void reply(Message const &message, ApiAsker const &asker);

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
    quint64 lastClient_ = 0; // the number of the newest connection
};

// One accepted connection: its number, its socket, its line buffer and its requests that still
// wait for an answer.
class MessageServer::Client : public QObject
{
    Q_OBJECT
public:
    // Unanswered requests of one client kept, at most: the oldest are forgotten, unanswered.
    static constexpr int kMaxUnanswered = 1000;
    // Requests of one client handed on and not yet handled, at most.
    static constexpr int kMaxWaiting = 4;
    // Reply bytes written for one client and not yet taken by it, beyond which it is not read.
    static constexpr qint64 kMaxUnsent = qint64(1) << 20;
    // Bytes written for one client and not yet taken by it, beyond which it is closed: the events
    // that go to every client would otherwise pile up for one that reads nothing.
    static constexpr qint64 kMaxBacklog = qint64(16) << 20;

    Client(MessageServer *server, quint64 number, QObject *parent = nullptr);
    ~Client() override;

    void setSocket(qintptr descriptor);
    // Writes one message line, when connected.
    void send(Message const &message);
    void close();
    bool isConnected() const { return connected_; }
    quint64 number() const { return number_; }
    // Whether that request of it waits for its answer; it waits no more afterwards.
    bool takeRequest(quint64 request);
    // Whether a request of it with this identifier waits for an answer; the oldest such waits no
    // more afterwards.
    bool takeAwaited(qint64 id);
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

    // A request handed on and not yet answered.
    struct Unanswered
    {
        quint64 request;
        qint64 id;
    };

    MessageServer *server_;
    quint64 const number_;
    QPointer<QTcpSocket> socket_;
    ApiLineSplitter lines_;
    QList<Unanswered> unanswered_; // oldest first
    quint64 lastRequest_ = 0;      // the number of its newest request
    std::shared_ptr<Link> link_;   // lets the GUI thread tell that a request was handled
    int waiting_ = 0;              // requests handed on and not yet handled
    bool pumping_ = false;
    bool connected_ = true;
    bool closing_ = false;
};
