#pragma once
// The UDP transport of the local API: each outgoing message is one datagram to the configured
// server (a name or address, possibly a multicast group); datagrams that come back from it are
// requests. Announces itself with "PING" and says goodbye with "CLOSE". A message of the
// program's own that is alike the datagram before it is left out; an answer to a request never
// is. Lives on the GUI thread.
#include "Message.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class MessageClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultPingIntervalMs = 15000;
    // Messages waiting for the server's address; the oldest go first when more arrive.
    static constexpr int kMaxPending = 1000;

    MessageClient(QString const &server_name, quint16 server_port, QObject *parent = nullptr);
    ~MessageClient() override;

    QHostAddress server_host() const;
    quint16 server_port() const;
    // The keep-alive period; restarts the timer.
    void set_ping_interval(int ms);

signals:
    void message(Message const &message);
    void error(QString const &text) const;

public slots:
    void set_server_name(QString const &server_name);
    void set_server_port(quint16 server_port);
    void send(Message const &message);
    // The answer to a request: as send, also when alike the datagram before (the same request
    // asked again).
    void reply(Message const &message);

private:
    class impl;
    std::unique_ptr<impl> m_;
};
