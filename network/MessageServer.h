#pragma once
// The TCP transport of the local API: newline-delimited JSON requests from local programs,
// replies routed back to the client that asked (by "_ID"), events ("_ID" 0 or less) to all.
// Lives on the network thread; the main window drives it through queued signals.
#include "ApiLineSplitter.h"
#include "Message.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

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
    void send(Message const &message);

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

    explicit Client(MessageServer *server, QObject *parent = nullptr);

    void setSocket(qintptr descriptor);
    // Writes one message line, when connected.
    void send(Message const &message);
    void close();
    bool isConnected() const { return connected_; }
    bool awaits(qint64 id) const { return ids_.contains(id); }

signals:
    void closed(MessageServer::Client *client);

public slots:
    void setConnected(bool connected) { connected_ = connected; }
    void onDisconnected();
    void readyRead();

private:
    void handleLine(std::string const &raw);
    // Sends the error, then closes once it is written and the peer saw the end of our stream.
    void sendErrorAndClose(QString const &text);

    MessageServer *server_;
    QPointer<QTcpSocket> socket_;
    ApiLineSplitter lines_;
    QList<qint64> ids_;
    bool connected_ = true;
    bool closing_ = false;
};
