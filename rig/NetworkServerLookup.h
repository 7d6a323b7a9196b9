#ifndef QV_RIG_NETWORK_SERVER_LOOKUP_H
#define QV_RIG_NETWORK_SERVER_LOOKUP_H

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>

#include <utility>

// Turns a CAT network server text ("host", "host:port", ":port", "[v6 address]:port") into an
// address and a port, filling in the defaults for what the text leaves out. Host names are
// resolved with a blocking lookup and the first address of the required protocol is taken
// (AnyIPProtocol: the first address). Throws std::runtime_error on a bad port, a failed lookup
// or when no address of the required protocol exists.
std::pair<QHostAddress, quint16>
network_server_lookup(QString query, quint16 default_service_port,
                      QHostAddress default_host_address = QHostAddress{QHostAddress::LocalHost},
                      QAbstractSocket::NetworkLayerProtocol required_protocol = QAbstractSocket::AnyIPProtocol);

// "host:port" of a looked-up server, an IPv6 address in brackets.
QString network_server_text(std::pair<QHostAddress, quint16> const &server);

#endif
