#include "MessageServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <sys/socket.h>

namespace {
Q_LOGGING_CATEGORY(messageserver_zel, "messageserver.zel", QtWarningMsg)

const QString kApiError = QStringLiteral("API.ERROR");
// How long a client closed for a protocol error may take to read the error and hang up.
constexpr int kLingerMs = 5000;
// Bytes taken from the socket per step, so that one huge arrival does not sit whole in memory.
constexpr qint64 kReadChunk = 64 * 1024;

// Takes the first element that satisfies pred out of the list; whether there was one.
template <typename List, typename Pred>
bool takeFirst(List &list, Pred pred)
{
    auto const it = std::find_if(list.begin(), list.end(), pred);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
} // namespace

MessageServer::MessageServer(QObject *parent) : QTcpServer(parent) {}

MessageServer::~MessageServer() { stop(); }

void MessageServer::setServer(QString const &host, quint16 port)
{
    if (!isListening()) {
        host_ = host;
        port_ = port;
        return;
    }
    if (host == host_ && port == port_) {
        start();
        return;
    }
    closeAll();
    close();
    host_ = host;
    port_ = port;
    start();
}

void MessageServer::setServerHost(QString const &host) { setServer(host, port_); }

void MessageServer::setServerPort(quint16 port) { setServer(host_, port); }

void MessageServer::setMaxConnections(int n)
{
    maxConnections_ = n;
    pruneConnections();
}

void MessageServer::setPause(bool paused)
{
    if (paused)
        pauseAccepting();
    else
        resumeAccepting();
}

bool MessageServer::start()
{
    if (isListening()) {
        qCDebug(messageserver_zel) << "MessageServer already listening:" << host_ << port_;
        return false;
    }
    QHostAddress address;
    if (host_.isEmpty() || !address.setAddress(host_)) {
        qCDebug(messageserver_zel) << "MessageServer address invalid:" << host_ << port_;
        return false;
    }
    if (port_ == 0) {
        qCDebug(messageserver_zel) << "MessageServer port invalid:" << host_ << port_;
        return false;
    }
    bool const ok = listen(address, port_);
    qCDebug(messageserver_zel) << "MessageServer listening:" << ok << host_ << port_;
    return ok;
}

void MessageServer::stop()
{
    closeAll();
    close();
}

void MessageServer::closeAll()
{
    // Copy: a closing socket may report its disconnection at once and leave the list.
    QList<QPointer<Client>> const all(clients_.begin(), clients_.end());
    for (auto const &c : all) {
        if (c)
            c->close();
    }
}

void MessageServer::send(Message const &message)
{
    qint64 const id = message.id();
    // Copy: a write can end a connection and change the list.
    QList<QPointer<Client>> const targets(clients_.begin(), clients_.end());
    for (auto const &c : targets) {
        // A message to all answers nobody: a client's request with that identifier still waits.
        if (c && (id <= 0 || c->takeAwaited(id)))
            c->send(message);
    }
}

void MessageServer::reply(Message const &message, ApiAsker const &asker)
{
    if (asker.isNone())
        return; // a request that came another way
    for (Client *c : std::as_const(clients_)) {
        if (c->number() != asker.client)
            continue;
        if (c->takeRequest(asker.request))
            c->send(message);
        return;
    }
    qCDebug(messageserver_zel) << "MessageServer: the client of an answer is gone" << message.type();
}

void MessageServer::removeClient(MessageServer::Client *client)
{
    clients_.removeAll(client);
    client->deleteLater();
}

void MessageServer::pruneConnections()
{
    while (maxConnections_ != 0 && activeConnections() > maxConnections_ && !clients_.isEmpty()) {
        Client *oldest = clients_.takeFirst();
        oldest->close();
        oldest->deleteLater();
    }
}

int MessageServer::heldClients() const
{
    int n = 0;
    for (Client const *c : clients_)
        n += c->isHeld() ? 1 : 0;
    return n;
}

int MessageServer::activeConnections() const
{
    int n = 0;
    for (Client const *c : clients_)
        n += c->isConnected() ? 1 : 0;
    return n;
}

void MessageServer::incomingConnection(qintptr descriptor)
{
    qCDebug(messageserver_zel) << "MessageServer incomingConnection" << descriptor;
    auto *client = new Client(this, ++lastClient_, this);
    connect(client, &Client::closed, this, &MessageServer::removeClient);
    client->setSocket(descriptor);
    if (maxConnections_ != 0 && activeConnections() >= maxConnections_) {
        qCDebug(messageserver_zel) << "MessageServer connections full, dropping incoming connection";
        client->send(Message(kApiError, QStringLiteral("Connections Full")));
        client->close();
        client->deleteLater();
        return;
    }
    clients_.append(client);
}

// Shared with the calls queued on the GUI thread: they reach the client only while it exists.
struct MessageServer::Client::Link
{
    QMutex mutex;
    Client *client = nullptr;
};

MessageServer::Client::Client(MessageServer *server, quint64 number, QObject *parent)
    : QObject(parent), server_(server), number_(number), link_(std::make_shared<Link>())
{
    link_->client = this;
}

MessageServer::Client::~Client()
{
    QMutexLocker lock(&link_->mutex);
    link_->client = nullptr;
}

bool MessageServer::Client::takeRequest(quint64 request)
{
    return takeFirst(unanswered_, [request](Unanswered const &u) { return u.request == request; });
}

bool MessageServer::Client::takeAwaited(qint64 id)
{
    return takeFirst(unanswered_, [id](Unanswered const &u) { return u.id == id; });
}

bool MessageServer::Client::isHeld() const
{
    return socket_ && !closing_ && (waiting_ >= kMaxWaiting || socket_->bytesToWrite() >= kMaxUnsent);
}

void MessageServer::Client::setSocket(qintptr descriptor)
{
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::disconnected, this, &Client::onDisconnected);
    connect(socket_, &QTcpSocket::readyRead, this, &Client::readyRead);
    // Replies taken by the client may let it be read again.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (socket_ && socket_->bytesToWrite() < kMaxUnsent)
            pump();
    });
    socket_->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
    // Qt stops taking data from the system beyond this until it is read; the peer is then held
    // back by TCP itself.
    socket_->setReadBufferSize(ApiLineSplitter::kDefaultMaxLine);
    // Replies are small and awaited one by one: send them without waiting to fill a segment.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void MessageServer::Client::send(Message const &message)
{
    if (!connected_ || !socket_ || closing_)
        return;
    if (!socket_->isOpen()) {
        qCDebug(messageserver_zel) << "client socket isn't open";
        return;
    }
    QByteArray line = message.toJson();
    qCDebug(messageserver_zel) << "client writing" << line;
    line.append('\n'); // one write: a lone line feed would wait for the peer's delayed ACK
    socket_->write(line);
    socket_->flush();
    if (socket_ && socket_->bytesToWrite() > kMaxBacklog) {
        qCWarning(messageserver_zel) << "MessageServer closing a client that takes none of its messages:"
                                     << socket_->bytesToWrite() << "bytes wait";
        closing_ = true;
        socket_->abort(); // what waits is dropped; its disconnection removes the client
    }
}

void MessageServer::Client::close()
{
    if (!socket_)
        return;
    QTcpSocket *s = socket_;
    socket_ = nullptr;
    s->close();
    s->deleteLater();
}

void MessageServer::Client::onDisconnected()
{
    qCDebug(messageserver_zel) << "MessageServer client disconnected";
    connected_ = false;
    emit closed(this);
}

void MessageServer::Client::readyRead()
{
    qCDebug(messageserver_zel) << "MessageServer client readyRead";
    pump();
}

void MessageServer::Client::pump()
{
    // A write in the loop may report its bytes at once and call back here: the running loop
    // already goes on as far as it may.
    if (pumping_)
        return;
    pumping_ = true;
    QPointer<Client> self(this);
    auto const done = qScopeGuard([self] {
        if (self)
            self->pumping_ = false;
    });
    std::string line;
    while (self && socket_) {
        if (closing_) {
            // After an error close, input is only drained.
            while (socket_->bytesAvailable() > 0)
                socket_->read(kReadChunk);
            return;
        }
        if (isHeld())
            return; // served() or the client taking its replies goes on
        auto const r = lines_.next(line);
        if (r == ApiLineSplitter::Result::TooLong) {
            sendErrorAndClose(QStringLiteral("Line too long"));
            continue;
        }
        if (r == ApiLineSplitter::Result::Line) {
            handleLine(line);
            continue;
        }
        if (socket_->bytesAvailable() <= 0)
            return;
        QByteArray const chunk = socket_->read(kReadChunk);
        lines_.feed(std::string_view(chunk.constData(), size_t(chunk.size())));
    }
}

void MessageServer::Client::served()
{
    --waiting_;
    pump();
}

void MessageServer::Client::handleLine(std::string const &raw)
{
    QByteArray const text = QByteArray::fromStdString(raw).trimmed();
    qCDebug(messageserver_zel) << "-> Client" << (socket_ ? socket_->socketDescriptor() : -1) << text;
    if (text.isEmpty())
        return;
    Message request;
    try {
        request = Message::fromJson(text);
    } catch (std::exception const &e) {
        // Each bad line gets its own error; the lines behind it are still read.
        send(Message(kApiError, QString::fromUtf8(e.what())));
        return;
    }
    qint64 const id = request.ensureId();
    ApiAsker const asker{number_, ++lastRequest_};
    unanswered_.append({asker.request, id});
    if (unanswered_.size() > kMaxUnanswered)
        unanswered_.removeFirst();
    emit server_->message(request, asker);
    // A call queued on the GUI thread behind the request comes back when the request was handled.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        ++waiting_;
        std::shared_ptr<Link> const link = link_;
        QMetaObject::invokeMethod(
            app,
            [link] {
                QMutexLocker lock(&link->mutex);
                if (link->client)
                    QMetaObject::invokeMethod(link->client, &Client::served, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
}

void MessageServer::Client::sendErrorAndClose(QString const &text)
{
    if (closing_ || !socket_)
        return;
    qCWarning(messageserver_zel) << "MessageServer closing a client:" << text;
    send(Message(kApiError, text));
    closing_ = true; // nothing more is written to this client
    // Half-close once the error is written, so the peer reads it before the end of the stream
    // instead of losing it to a reset; close for good when the peer hangs up or lingers too long.
    QPointer<QTcpSocket> s = socket_;
    auto shutWrite = [s] {
        if (s && s->bytesToWrite() == 0 && s->socketDescriptor() != -1)
            ::shutdown(int(s->socketDescriptor()), SHUT_WR);
    };
    connect(socket_, &QTcpSocket::bytesWritten, this, shutWrite);
    shutWrite();
    QTimer::singleShot(kLingerMs, this, [this, s] {
        if (!s || s != socket_)
            return;
        socket_->abort();
        if (connected_)
            onDisconnected();
    });
}
