#pragma once
// Sends short text commands to an outside logging program over one reusable TCP connection.
// Every call blocks until the connection is up or the caller's time-out ends, and returns a plain
// success flag.
#include <QByteArray>
#include <QObject>
#include <QString>

class TCPClient : public QObject
{
    Q_OBJECT

public:
    using port_type = quint16;

    explicit TCPClient(QObject *parent = nullptr);
    ~TCPClient() override;

public slots:
    // True when the socket is connected to host:port within msecs; another host or port (compared
    // case-sensitively) drops the old connection first.
    bool ensureConnected(QString host, port_type port, int msecs = 5000);
    // Connects as above, writes message (followed by CR FF when crlf is set) and pushes it out.
    bool sendNetworkMessage(QString host, port_type port, QByteArray const &message, bool crlf = true,
                            int msecs = 5000);

private:
    class impl;
    impl *m_;
};
