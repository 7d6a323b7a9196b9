/*
 * Splits the text into a host part and a port part first, then settles the host: an empty host
 * takes the default address without any lookup, an address literal is used as it is, and other
 * names go to QHostInfo::fromName(), which blocks the calling thread. The resulting list is then
 * searched by protocol. Nothing is kept between calls, and network_server_text() writes a pair
 * back in the form the parser reads.
 */
#include "NetworkServerLookup.h"

#include <QHostInfo>

#include <stdexcept>

std::pair<QHostAddress, quint16> network_server_lookup(QString query, quint16 default_service_port,
                                                       QHostAddress default_host_address,
                                                       QAbstractSocket::NetworkLayerProtocol required_protocol)
{
    query = query.trimmed();
    QString host_name;
    auto port = default_service_port;

    if (!query.isEmpty()) {
        qsizetype separator{-1};
        if (query.startsWith('[')) {
            auto const close = query.lastIndexOf(']');
            // "[::1]:4532" has its bracket at 4, so the host is "::1"; looking for the colon from
            // there on skips those inside the address.
            if (close > 0) {
                host_name = query.mid(1, close - 1);
                separator = query.indexOf(':', close);
            } else {
                host_name = query.mid(1);
            }
        } else {
            // Without brackets the last colon starts the port, so an IPv6 literal with a port has
            // to come in brackets.
            separator = query.lastIndexOf(':');
            host_name = separator >= 0 ? query.left(separator) : query;
        }
        host_name = host_name.trimmed();

        if (separator >= 0) {
            bool ok{false};
            // "host:" throws too, because an empty text is no number; 65535 passes and 65536 does
            // not.
            auto const value = query.mid(separator + 1).trimmed().toUInt(&ok, 10);
            if (!ok || value > 65535u) {
                throw std::runtime_error{"network server lookup error: invalid port"};
            }
            port = static_cast<quint16>(value);
        }
    }

    if (host_name.isEmpty()) {
        return {default_host_address, port};
    }

    QList<QHostAddress> addresses;
    QHostAddress literal;
    if (literal.setAddress(host_name)) {
        // an address literal is its own address; no name service is asked
        addresses << literal;
    } else {
        addresses = QHostInfo::fromName(host_name).addresses();
    }
    if (addresses.isEmpty()) {
        throw std::runtime_error{"network server lookup error: host name lookup failed"};
    }

    for (auto const &address : addresses) {
        // A literal of the wrong family matches nothing here and ends in the throw after the loop.
        switch (required_protocol) {
        case QAbstractSocket::IPv4Protocol:
        case QAbstractSocket::IPv6Protocol:
            if (address.protocol() == required_protocol) {
                return {address, port};
            }
            break;
        case QAbstractSocket::AnyIPProtocol:
            return {address, port};
        default:
            throw std::runtime_error{"network server lookup error: invalid required protocol"};
        }
    }
    throw std::runtime_error{"network server lookup error: no suitable host address found"};
}

QString network_server_text(std::pair<QHostAddress, quint16> const &server)
{
    auto const host = server.first.toString();
    return QAbstractSocket::IPv6Protocol == server.first.protocol()
               ? QStringLiteral("[%1]:%2").arg(host).arg(server.second)
               : QStringLiteral("%1:%2").arg(host).arg(server.second);
}
