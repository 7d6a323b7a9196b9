// A loopback UDP listener for tests: binds 127.0.0.1 at a port the system picks and keeps every
// datagram that arrives, with its sender.
#pragma once
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace qvtest {

class UdpListener : public QObject
{
public:
    UdpListener()
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams())
                datagrams_.append(socket_.receiveDatagram());
        });
    }
    quint16 port() const { return socket_.localPort(); }
    QList<QNetworkDatagram> const &datagrams() const { return datagrams_; }
    int count() const { return int(datagrams_.size()); }

private:
    QUdpSocket socket_;
    QList<QNetworkDatagram> datagrams_;
};

} // namespace qvtest
