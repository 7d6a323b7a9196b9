/*
 * Sends messages as JSON datagrams to one server and emits the datagrams it gets back as messages.
 * Setting a server name clears the address and starts a look-up; until that completes, outgoing
 * messages wait in a bounded list. Completion binds the socket, pings, then sends the waiting
 * messages in order. From then on messages go out at once, through the same size and repeat
 * checks, while a timer repeats the ping. The outer class only forwards to the inner socket class,
 * which reports back by emitting the owner's signals.
 */
#include "MessageClient.h"

#include "DriftingDateTime.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

namespace {
Q_LOGGING_CATEGORY(messageclient_zel, "messageclient.zel", QtWarningMsg)

// The largest UDP payload of one datagram.
qint64 maxDatagram(QHostAddress const &to) { return to.protocol() == QAbstractSocket::IPv6Protocol ? 65527 : 65507; }

// Lets an IPv4 sender match when the socket reports it in IPv4-mapped IPv6 form.
bool sameHost(QHostAddress const &a, QHostAddress const &b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}
} // namespace

// Has no QObject parent, since the owner's unique_ptr deletes it. Being a Q_OBJECT class inside a
// .cpp file, it needs the .moc include at the end.
class MessageClient::impl : public QUdpSocket
{
    Q_OBJECT
public:
    impl(MessageClient *owner, quint16 port) : owner_(owner), server_port_(port)
    {
        ping_timer_ = new QTimer(this);
        connect(ping_timer_, &QTimer::timeout, this, [this] { ping(); });
        // Runs from the start; ping() does nothing until there is an address and a port.
        ping_timer_->start(kDefaultPingIntervalMs);
        connect(this, &QUdpSocket::errorOccurred, this, [this](SocketError e) {
            // On a UDP socket this error means that nothing listens on the server's port, which is
            // normal while the server is not running, so it is not reported.
            if (e != ConnectionRefusedError)
                emit owner_->error(errorString());
        });
        connect(this, &QUdpSocket::readyRead, this, [this] { pending_datagrams(); });
    }

    ~impl() override
    {
        // The look-up goes first so that no result can arrive during teardown. "CLOSE" must be
        // written before the socket closes, and it is sent only when the address is known; waiting
        // messages are discarded.
        abort_lookup();
        if (server_port_ != 0 && !server_.isNull())
            send_message(Message(QStringLiteral("CLOSE"), QString()));
        pending_.clear();
        last_datagram_.clear();
        disconnect(this, nullptr, this, nullptr); // the owner is going: report nothing more
        close();
    }

    void queue_host_lookup(QString const &name)
    {
        // Cleared before anything else, so that messages sent during the look-up wait instead of
        // going to the former server.
        server_ = QHostAddress();
        abort_lookup();
        name_ = name;
        if (name.isEmpty())
            return;
        ++lookup_generation_;
        int const generation = lookup_generation_;
        QHostAddress literal;
        if (literal.setAddress(name)) {
            // A numeric address needs no resolver (and no reverse look-up); it still completes
            // from the event loop, like a look-up.
            lookup_pending_ = true;
            // The captured generation exposes a stale timer. From 0, a first numeric address
            // captures 2 (one step in abort_lookup, one here); a second one set straight after
            // moves the counter to 4, so the first timer finds 2 against 4 and returns.
            QTimer::singleShot(0, this, [this, generation, literal] {
                if (generation != lookup_generation_ || !lookup_pending_)
                    return;
                lookup_pending_ = false;
                use_address(literal);
            });
            return;
        }
        lookup_pending_ = true;
        // Connected by name at run time: renaming host_info_results or moving it out of the slots
        // section would still compile, but the result would never arrive.
        lookup_id_ = QHostInfo::lookupHost(name, this, SLOT(host_info_results(QHostInfo)));
    }

    void abort_lookup()
    {
        if (lookup_id_ != -1)
            QHostInfo::abortHostLookup(lookup_id_);
        lookup_id_ = -1;
        lookup_pending_ = false;
        ++lookup_generation_;
    }

public slots:
    void host_info_results(QHostInfo const &info)
    {
        if (!lookup_pending_ || info.lookupId() != lookup_id_)
            return; // a look-up that was replaced or aborted
        lookup_pending_ = false;
        lookup_id_ = -1;
        if (info.addresses().isEmpty()) {
            emit owner_->error(QStringLiteral("Host lookup failed: %1").arg(info.errorString()));
            // Resetting the flag as well lets the next overflow warn again.
            pending_.clear();
            overflow_warned_ = false;
            return;
        }
        use_address(info.addresses().first());
    }

public:
    void use_address(QHostAddress const &address)
    {
        // An IPv4-mapped IPv6 address is spoken to, and compared, as the IPv4 address it maps.
        bool mapped = false;
        quint32 const v4 = address.protocol() == IPv6Protocol ? address.toIPv4Address(&mapped) : 0;
        server_ = mapped ? QHostAddress(v4) : address;
        qCDebug(messageclient_zel) << "MessageClient Host:" << server_.toString() << "loopback:" << server_.isLoopback()
                                   << "multicast:" << server_.isMulticast();
        // A bound socket cannot be bound again, so a change of server has to close it first; this
        // also leaves the former multicast group.
        if (state() != UnconnectedState)
            close();
        // A loopback server is spoken to from loopback only; any other from the family's
        // any-address.
        bool const v6 = server_.protocol() == IPv6Protocol;
        QHostAddress local;
        if (server_.isLoopback())
            local = v6 ? QHostAddress(QHostAddress::LocalHostIPv6) : QHostAddress(QHostAddress::LocalHost);
        else
            local = v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4);
        // Port 0 lets the system pick a free local port. A failure is only logged, and the steps
        // below still run.
        if (!bind(local, 0))
            qCWarning(messageclient_zel) << "MessageClient cannot bind" << local.toString() << errorString();
        // Joining a group requires a bound socket, so this must follow bind.
        if (server_.isMulticast())
            joinMulticastGroup(server_);
        // Sent ahead of the waiting messages, so the server is pinged before it gets anything
        // else.
        ping();
        if (server_port_ != 0) {
            // Moved to a local list first: sending can emit error, and a slot connected to it may
            // call back in and change pending_ during the loop.
            QList<Outgoing> const queued = std::move(pending_);
            pending_.clear();
            overflow_warned_ = false;
            for (auto const &m : queued)
                send_message(m.message, m.answer);
        }
    }

    void send(Message const &message, bool answer)
    {
        if (server_port_ == 0)
            return;
        if (!server_.isNull()) {
            send_message(message, answer);
            return;
        }
        if (name_.isEmpty())
            return; // nothing to resolve: the message would wait for ever
        pending_.append({message, answer});
        // The 1001st message is appended and the first removed, which leaves the newest 1000. The
        // warning appears once until the list is next emptied.
        if (pending_.size() > kMaxPending) {
            pending_.removeFirst();
            if (!overflow_warned_) {
                overflow_warned_ = true;
                qCWarning(messageclient_zel)
                    << "MessageClient: server" << name_ << "not resolved yet; dropping the oldest waiting messages";
            }
        }
    }

    // An answer goes out also when alike the datagram before: it answers another request.
    void send_message(Message const &message, bool answer = false)
    {
        if (server_port_ == 0)
            return;
        QByteArray const json = message.toJson();
        // Only the last datagram is compared: A, A sends one, but A, B, A sends three. The JSON
        // includes "_ID", so a repeat is usually the same Message sent again, not a new one with
        // equal text.
        if (!answer && json == last_datagram_)
            return;
        // For IPv4 the limit is 65535 less 20 bytes of IP header and 8 of UDP header, which is
        // 65507; for IPv6 only the 8 are taken off. A refused message does not become the last
        // datagram.
        if (json.size() > maxDatagram(server_)) {
            emit owner_->error(
                QStringLiteral("Message too big for a datagram: %1 (%2 bytes)").arg(message.type()).arg(json.size()));
            return;
        }
        writeDatagram(json, server_, server_port_);
        last_datagram_ = json;
    }

    void ping()
    {
        if (server_port_ == 0 || server_.isNull())
            return;
        send_message(Message(QStringLiteral("PING"), QString(),
                             {{QStringLiteral("NAME"), QCoreApplication::applicationName()},
                              {QStringLiteral("VERSION"), QCoreApplication::applicationVersion()},
                              {QStringLiteral("UTC"), DriftingDateTime::currentMSecsSinceEpoch()}}));
    }

    void pending_datagrams()
    {
        // A slot receiving the message may delete the client, and this object with it; the guard
        // ends the loop before a member is touched again.
        QPointer<impl> self(this);
        while (self && hasPendingDatagrams()) {
            QNetworkDatagram const d = receiveDatagram();
            if (!d.isValid())
                continue;
            // Members of a multicast group answer from their own addresses, so the sender can be
            // compared only for a single server. The sender's port is not compared.
            if (!server_.isMulticast() && !sameHost(d.senderAddress(), server_))
                continue;
            try {
                // Throws on text that is not a JSON object; catching inside the loop lets the
                // datagrams behind it still be read.
                Message const m = Message::fromJson(d.data());
                emit owner_->message(m);
            } catch (std::exception const &e) {
                emit owner_->error(QStringLiteral("MessageClient exception: %1").arg(QString::fromUtf8(e.what())));
            }
        }
    }

    MessageClient *owner_;
    quint16 server_port_;
    QTimer *ping_timer_ = nullptr;
    // Null means not resolved yet; send() and ping() rely on that.
    QHostAddress server_;
    QString name_;
    // Stays -1 for a numeric address, which uses only lookup_pending_ and the generation.
    int lookup_id_ = -1;
    bool lookup_pending_ = false;
    int lookup_generation_ = 0;
    struct Outgoing
    {
        Message message;
        // Kept with the message so that a waiting answer still skips the repeat check when it is
        // finally sent.
        bool answer;
    };
    QList<Outgoing> pending_;
    bool overflow_warned_ = false;
    QByteArray last_datagram_;
};

MessageClient::MessageClient(QString const &server_name, quint16 server_port, QObject *parent)
    : QObject(parent), m_(std::make_unique<impl>(this, server_port))
{
    m_->queue_host_lookup(server_name);
}

// Defined here because unique_ptr needs the complete impl type to delete it.
MessageClient::~MessageClient() = default;

QHostAddress MessageClient::server_host() const { return m_->server_; }

quint16 MessageClient::server_port() const { return m_->server_port_; }

void MessageClient::set_ping_interval(int ms) { m_->ping_timer_->start(ms); }

void MessageClient::set_server_name(QString const &server_name) { m_->queue_host_lookup(server_name); }

// Applies from the next datagram without a new bind, because the local port does not depend on it.
// Port 0 stops all sending.
void MessageClient::set_server_port(quint16 server_port) { m_->server_port_ = server_port; }

void MessageClient::send(Message const &message) { m_->send(message, false); }

void MessageClient::reply(Message const &message) { m_->send(message, true); }

#include "MessageClient.moc"
