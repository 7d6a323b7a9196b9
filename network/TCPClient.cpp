#include "TCPClient.h"

#include <QTcpSocket>

// The terminator the outside logger expects: carriage return, then form feed.
static constexpr char kTerminator[] = "\r\f";

class TCPClient::impl : public QTcpSocket
{
    Q_OBJECT

public:
    explicit impl(TCPClient *self) : QTcpSocket{self}, self_{self}
    {
        // Request and reply: a message must not wait for the acknowledgement of the one before.
        connect(this, &QTcpSocket::connected, this, [this] { setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    }

    // Writes the message and the optional terminator as one write; the socket's write result.
    qint64 send(QByteArray const &message, bool crlf)
    {
        if (!crlf)
            return write(message);
        QByteArray bytes{message};
        bytes.append(kTerminator, 2);
        return write(bytes);
    }

    TCPClient *self_;
    QString host_;
    port_type port_ = 0;
};

TCPClient::TCPClient(QObject *parent) : QObject{parent}, m_{new impl{this}} {}

TCPClient::~TCPClient() { delete m_; }

bool TCPClient::ensureConnected(QString host, port_type port, int msecs)
{
    bool present = false;
    if (m_->host_ == host && m_->port_ == port) {
        present = m_->state() == QAbstractSocket::ConnectedState;
    } else {
        m_->disconnectFromHost();
        // Unsent bytes would keep the socket closing, and a closing socket refuses a new
        // connection: drop them.
        if (m_->state() != QAbstractSocket::UnconnectedState)
            m_->abort();
    }
    if (!present) {
        m_->host_ = host;
        m_->port_ = port;
        // A connection still being made goes on; one that dropped is cleared before connecting again.
        auto const state = m_->state();
        if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState) {
            if (state != QAbstractSocket::UnconnectedState)
                m_->abort();
            m_->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        }
    }
    return m_->waitForConnected(msecs);
}

bool TCPClient::sendNetworkMessage(QString host, port_type port, QByteArray const &message, bool crlf, int msecs)
{
    if (!ensureConnected(host, port, msecs))
        return false;
    if (m_->send(message, crlf) <= 0)
        return false;
    return m_->flush();
}

#include "TCPClient.moc"
