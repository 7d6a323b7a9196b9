// Free loopback ports for tests that need a fixed port number (servers that refuse port 0). A
// port can be taken by someone else between the probe and its use: callers retry on failure.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace qvtest {

inline quint16 freeTcpPort(QHostAddress const &host = QHostAddress::LocalHost)
{
    QTcpServer probe;
    if (!probe.listen(host, 0))
        return 0;
    return probe.serverPort();
}

inline quint16 freeUdpPort(QHostAddress const &host = QHostAddress::LocalHost)
{
    QUdpSocket probe;
    if (!probe.bind(host, 0))
        return 0;
    return probe.localPort();
}

} // namespace qvtest
