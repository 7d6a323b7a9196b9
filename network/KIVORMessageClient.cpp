/*
 * Exchanges binary messages over UDP with one server: status, decodes and log entries go out, and
 * requests come in and are emitted as signals. The public methods build a message and pass it to
 * the inner socket class, which checks the stream, suppresses an immediate repeat and writes the
 * datagram. Incoming datagrams are checked for sender, header and schema before their body is
 * read. Choosing a server may need a host lookup, and until an address is known outgoing messages
 * are dropped. The schema number is shared by both directions: a higher one seen in a received
 * header is used for the messages built afterwards.
 */
#include "KIVORMessageClient.h"

#include "NetworkMessage.h"

#include <QHostInfo>
#include <QList>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <exception>
#include <stdexcept>

// The category is built on first use, so it does not depend on the order in which static objects
// are initialised. Debug output is off by default.
QLoggingCategory const &kivor_zel()
{
    static QLoggingCategory const category{"kivor.zel", QtWarningMsg};
    return category;
}

using NetworkMessage::wire_text; // every text field: an empty one for a null QString

namespace {
// 15 s, in force until set_heartbeat_interval() restarts the timer.
constexpr int default_heartbeat_ms = 15000;

// In ADIF the number after the colon is the length of the value: 5 for "3.1.0", 6 for the program
// name. Changing a value means changing its number too.
QByteArray const adif_header{"\n<adif_ver:5>3.1.0\n<programid:6>KIVORA\n<EOH>\n"};

// Reads the fields of a received body in turn. Each field keeps its preset when the body ends
// cleanly before it; a field cut in its middle marks the whole body cut.
class BodyReader
{
public:
    explicit BodyReader(QDataStream &in) : in_{in} {}

    // Reads into a temporary, so a failed read leaves the caller's preset untouched.
    template <typename T>
    BodyReader &operator>>(T &value)
    {
        if (!begin_field())
            return *this;
        T read{};
        in_ >> read;
        finish_field(value, read);
        return *this;
    }

    // Chosen over the template for byte arrays, so that texts are read by read_text() and not by
    // the stream's own operator.
    BodyReader &operator>>(QByteArray &value)
    {
        if (!begin_field())
            return *this;
        QByteArray read = NetworkMessage::read_text(in_);
        finish_field(value, read);
        return *this;
    }

    // Fields read whole before the body ended.
    int fields() const { return fields_; }
    // Stays false when the body ended at a field boundary, because begin_field() stops there
    // before a read can fail.
    bool cut() const { return in_.status() == QDataStream::ReadPastEnd; }

private:
    // Once the end is met or a read has failed, the remaining fields of a chained read are
    // skipped. A body with two of eight fields thus yields two values and six presets, with the
    // stream status still Ok.
    bool begin_field()
    {
        if (ended_ || in_.status() != QDataStream::Ok)
            return false;
        if (in_.atEnd()) {
            ended_ = true;
            return false;
        }
        return true;
    }

    template <typename T>
    void finish_field(T &value, T const &read)
    {
        if (in_.status() == QDataStream::Ok) {
            value = read;
            ++fields_;
        }
    }

    QDataStream &in_;
    bool ended_ = false;
    int fields_ = 0;
};

// Names for the log lines of read_request(). Close and Replay have no entry, as their bodies are
// not read.
char const *type_name(NetworkMessage::Type type)
{
    switch (type) {
    case NetworkMessage::Clear:
        return "Clear";
    case NetworkMessage::Reply:
        return "Reply";
    case NetworkMessage::HaltTx:
        return "HaltTx";
    case NetworkMessage::FreeText:
        return "FreeText";
    case NetworkMessage::Location:
        return "Location";
    default:
        return "message";
    }
}
} // namespace

// Formats a message for the debug log, 16 bytes a row with the printable ASCII beside them. A
// payload of 20 bytes gives the rows "0000" and "0010", the second with 4 bytes; past 64 bytes
// nothing more is shown, though the size line gives the full count.
QString dump_payload(QByteArray const &payload)
{
    QString out;
    if (payload.size() > 3) {
        // The bytes are joined most significant first. The step through quint8 keeps a byte of
        // 0x80 or more from being sign-extended where char is signed, which would overwrite the
        // higher bytes.
        quint32 const magic = (quint32(quint8(payload[0])) << 24) | (quint32(quint8(payload[1])) << 16) |
                              (quint32(quint8(payload[2])) << 8) | quint32(quint8(payload[3]));
        out += QStringLiteral("Magic: 0x%1 ").arg(magic, 8, 16, QLatin1Char('0'));
    }
    out += QStringLiteral("Size: %1 bytes\n").arg(payload.size());
    out += QStringLiteral("Hex dump (first 64 bytes):\n");
    qsizetype const shown = qMin<qsizetype>(payload.size(), 64);
    for (qsizetype row = 0; row < shown; row += 16) {
        qsizetype const end = qMin<qsizetype>(row + 16, shown);
        out += QStringLiteral("%1: ").arg(row, 4, 16, QLatin1Char('0'));
        for (qsizetype i = row; i < end; ++i)
            out += QStringLiteral("%1 ").arg(quint8(payload[i]), 2, 16, QLatin1Char('0'));
        out += QStringLiteral(" | ");
        for (qsizetype i = row; i < end; ++i) {
            uchar const c = uchar(payload[i]);
            out += (c >= 0x20 && c < 0x7f) ? QChar{char16_t(c)} : QChar{u'.'};
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// The socket itself, with the connection state. It calls back into the public object to emit
// signals, so that object must outlive it.
class KIVORMessageClient::impl : public QUdpSocket
{
public:
    impl(KIVORMessageClient *client, QString const &id, QString const &version, QString const &revision,
         port_type server_port, int TTL)
        : client_{client}, id_{id}, version_{version}, revision_{revision}, server_port_{server_port}, TTL_{TTL}
    {
        heartbeat_timer_ = new QTimer{this};
        connect(heartbeat_timer_, &QTimer::timeout, this, [this] { heartbeat(); });
        connect(this, &QIODevice::readyRead, this, [this] { pending_datagrams(); });
        // The timer runs from the start, even with no server yet: heartbeat() returns quietly
        // until there is an address and a port.
        heartbeat_timer_->start(default_heartbeat_ms);
    }

    // Replaces the server and the interfaces. A literal address is used at once; a host name
    // starts a lookup and leaves the address null meanwhile, so can_send() is false until
    // host_info_results() fills it in. An empty name goes straight to start(), which emits close.
    void set_server(QString const &server_name, QStringList const &network_interface_names)
    {
        server_ = QHostAddress{};
        QHostAddress literal;
        if (literal.setAddress(server_name))
            server_ = literal;
        network_interfaces_.clear();
        for (auto const &name : network_interface_names)
            network_interfaces_ << QNetworkInterface::interfaceFromName(name);

        // The last choice wins: a lookup still running for an earlier choice is forgotten here,
        // and its answer, when it comes, is recognised by its id and dropped.
        pending_lookup_ = -1;
        if (server_.isNull() && !server_name.isEmpty()) {
            pending_lookup_ =
                QHostInfo::lookupHost(server_name, this, [this](QHostInfo const &info) { host_info_results(info); });
            return;
        }
        start();
    }

    // Accepts the answer to the latest lookup alone. For example, if lookup 7 is still running
    // when the server is changed and lookup 8 begins, the answer with id 7 is dropped and 8 is
    // awaited.
    void host_info_results(QHostInfo const &info)
    {
        if (pending_lookup_ == -1 || info.lookupId() != pending_lookup_) {
            qCDebug(kivor_zel) << "KIVORA: answer to an earlier lookup of" << info.hostName()
                               << "after the server changed, dropped";
            return;
        }
        // Reset before the error check, so a failed lookup is not taken for a running one later.
        pending_lookup_ = -1;
        if (info.error() != QHostInfo::NoError) {
            report_error(QStringLiteral("UDP server DNS lookup failed: ") + info.errorString());
            return;
        }
        auto const addresses = info.addresses();
        // The first address is used. With an empty list the server stays null and start() emits
        // close.
        if (!addresses.isEmpty())
            server_ = addresses.first();
        start();
    }

    // Makes the socket ready for the chosen server and greets it with a heartbeat at once, without
    // waiting for the timer. Reached from set_server() or, for a host name, from
    // host_info_results().
    void start()
    {
        if (server_.isNull()) {
            emit client_->close();
            return;
        }
        if (server_ == QHostAddress{QHostAddress::Broadcast}) {
            report_error(QStringLiteral("IPv4 broadcast not supported, please specify the loop-back address, a "
                                        "server host address, or multicast group address"));
            // Clearing the address makes can_send() false, so nothing goes out to the refused
            // address later.
            server_ = QHostAddress{};
            return;
        }
        // The socket must be of the server's address family. Binding without a port lets the
        // system choose one, which local_port() reports.
        QHostAddress const bind_address{server_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                            : QHostAddress::AnyIPv4};
        // Rebinds when the family differs or the socket is not bound yet; a change between two
        // IPv4 servers keeps the socket and its local port. A bound socket has to be closed before
        // it can be bound again.
        if (localAddress() != bind_address) {
            if (state() != UnconnectedState)
                QUdpSocket::close();
            bind(bind_address);
            // Set after each bind because the option belongs to the system socket, which a rebind
            // replaces.
            setSocketOption(MulticastTtlOption, TTL_);
        }
        heartbeat();
    }

    // The common gate of all sending. A port of 0 mutes the client just as a missing address does.
    bool can_send() const { return server_port_ != 0 && !server_.isNull(); }

    // Tells the server that the client is alive and which schema it can go up to. The header
    // carries the schema in use, the first body field the maximum.
    void heartbeat()
    {
        if (!can_send())
            return;
        QByteArray message;
        NetworkMessage::Builder out{&message, NetworkMessage::Heartbeat, id_, schema_};
        out << NetworkMessage::maximum_schema << wire_text(version_) << wire_text(revision_);
        qCDebug(kivor_zel) << "KIVORA: Sending Heartbeat message"
                           << "id:" << id_ << "schema:" << schema_ << "version:" << version_ << "revision:" << revision_
                           << "to:" << server_.toString() << "port:" << server_port_;
        // Repeats are allowed because successive heartbeats are usually identical byte for byte,
        // and suppressing them would make the client look dead.
        send_message(out, message, true, false);
    }

    // Sends a finished message (E3 to E5). Returns false when nothing was handed on.
    void send_message(QDataStream const &out, QByteArray const &message, bool allow_repeat, bool /*allow_hold*/)
    {
        // The dump is built only when debug output is enabled, as qCDebug skips its arguments
        // otherwise.
        qCDebug(kivor_zel).noquote() << dump_payload(message);
        // A stream that failed while writing may have left a partial message, so it is reported
        // and not sent.
        if (!check_status(out)) {
            report_error(QStringLiteral("Error creating UDP message"));
            return;
        }
        send_message(message, allow_repeat);
    }

    // Messages asked for while there is no server address are dropped (no hold path).
    void send_message(QByteArray const &message, bool allow_repeat)
    {
        if (!can_send())
            return;
        // Compares with the last message alone, heartbeats included. Status A, status A sends one
        // datagram; status A, heartbeat, status A sends three.
        if (!allow_repeat && message == last_message_)
            return;
        if (server_.isMulticast()) {
            for (auto const &iface : network_interfaces_) {
                // The interface is a setting of the socket, so it must be chosen before each
                // write. Two configured interfaces give two datagrams.
                setMulticastInterface(iface);
                writeDatagram(message, server_, server_port_);
            }
        } else {
            writeDatagram(message, server_, server_port_);
        }
        last_message_ = message;
    }

    void pending_datagrams()
    {
        // Reads until the queue is empty, since one readyRead can stand for several datagrams.
        while (hasPendingDatagrams()) {
            QNetworkDatagram const datagram = receiveDatagram();
            if (datagram.isValid())
                parse_message(datagram.data(), datagram.senderAddress());
        }
    }

    bool from_server(QHostAddress const &sender) const
    {
        if (server_.isMulticast())
            return true;
        return !server_.isNull() && sender.isEqual(server_, QHostAddress::ConvertV4MappedToIPv4);
    }

    // The one way in for received data, from the socket and from process_datagram(). The order
    // matters: sender, header, schema, the enabled flag, then the body.
    void parse_message(QByteArray const &datagram, QHostAddress const &sender)
    {
        if (!from_server(sender)) {
            qCDebug(kivor_zel) << "KIVORA: datagram from" << sender.toString() << "is not from the server, dropped";
            return;
        }
        // Exceptions end here, also those thrown by a directly connected slot while a signal is
        // emitted, because they must not travel up through the event loop.
        try {
            NetworkMessage::Reader in{datagram};
            // Tested separately because check_status() lets a short read pass, and a header cut
            // short says nothing reliable about type or schema.
            if (in.status() == QDataStream::ReadPastEnd) {
                qCWarning(kivor_zel) << "KIVORA: datagram of" << datagram.size()
                                     << "bytes ends inside its header, dropped";
                return;
            }
            if (!check_status(in))
                return;
            // The schema only rises: from 2, a header with 3 moves it to 3, and a later 2 leaves
            // it there. This happens before the enabled test, so the schema is also learned while
            // requests are refused.
            if (in.schema() > schema_)
                schema_ = in.schema();
            if (!enabled_) {
                qCDebug(kivor_zel) << "KIVORA: requests not accepted, type" << in.type() << "ignored";
                return;
            }
            read_request(in);
        } catch (std::exception const &e) {
            report_error(QStringLiteral("KIVORMessageClient exception: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            report_error(QStringLiteral("Unexpected exception in KIVORMessageClient"));
        }
    }

    // Reads one request body and acts on it. A body that ends at a field boundary keeps the
    // presets of the fields after it; one cut inside a field is dropped whole.
    void read_request(NetworkMessage::Reader &in)
    {
        // The values set before each read are the defaults for an absent field, so they are part
        // of the protocol's behaviour.
        auto const type = in.type();
        BodyReader body{in};
        // To be called after the whole body has been read, as it judges the final stream state and
        // field count. The argument is the number of leading fields that must be present.
        auto acceptable = [&](int required_fields) {
            if (!check_status(in))
                return false; // corrupt data (an inflated byte count), already reported
            if (body.cut()) {
                qCWarning(kivor_zel) << "KIVORA:" << type_name(type) << "from" << in.id()
                                     << "is cut inside a field, dropped";
                return false;
            }
            if (body.fields() < required_fields) {
                qCWarning(kivor_zel) << "KIVORA:" << type_name(type) << "from" << in.id() << "carries no text, dropped";
                return false;
            }
            return true;
        };
        switch (type) {
        case NetworkMessage::Clear: {
            // A request without a body counts as window 0.
            quint8 window = 0;
            body >> window;
            if (acceptable(0))
                emit client_->clear_decodes(window);
            break;
        }
        case NetworkMessage::Reply: {
            QTime time;
            qint32 snr = 0;
            float delta_time = 0.f;
            quint32 delta_frequency = 0;
            QByteArray mode;
            QByteArray message_text;
            bool low_confidence = false;
            quint8 modifiers = 0;
            // The order is that of the fields in the message. Fields can be missing only from the
            // end, so a later one cannot be present without those before it.
            body >> time >> snr >> delta_time >> delta_frequency >> mode >> message_text >> low_confidence >> modifiers;
            if (acceptable(0))
                emit client_->reply(time, snr, delta_time, delta_frequency, QString::fromUtf8(mode),
                                    QString::fromUtf8(message_text), low_confidence, modifiers);
            break;
        }
        case NetworkMessage::Close:
            // Forgotten before the signal is emitted, so that a slot answering at once can send a
            // message equal to the last one without having it suppressed.
            last_message_.clear();
            emit client_->close();
            break;
        case NetworkMessage::Replay:
            last_message_.clear();
            emit client_->replay();
            break;
        case NetworkMessage::HaltTx: {
            bool auto_only = false;
            body >> auto_only;
            if (acceptable(0))
                emit client_->halt_tx(auto_only);
            break;
        }
        case NetworkMessage::FreeText: {
            QByteArray text;
            // A body with the text alone is sent, as the flag keeps this preset. An empty body has
            // no fields and is dropped, whereas a present but empty text counts as one field and
            // is passed on.
            bool send = true;
            body >> text >> send;
            if (acceptable(1))
                emit client_->free_text(QString::fromUtf8(text), send);
            break;
        }
        case NetworkMessage::Location: {
            QByteArray location;
            body >> location;
            if (acceptable(1))
                emit client_->location(QString::fromUtf8(location));
            break;
        }
        // Types without a case above are logged and otherwise ignored.
        default:
            qCDebug(kivor_zel) << "KIVORA: message type" << type << "from" << in.id() << "has no effect";
            break;
        }
    }

    // Stream check (H): false when the stream failed; a short read is not a failure here.
    bool check_status(QDataStream const &stream)
    {
        switch (stream.status()) {
        case QDataStream::ReadCorruptData:
            report_error(QStringLiteral("Message serialization error: read corrupt data"));
            return false;
        case QDataStream::WriteFailed:
            report_error(QStringLiteral("Message serialization error: write error"));
            return false;
        // Includes ReadPastEnd, which the callers that read judge themselves: parse_message() for
        // the header, BodyReader for the body.
        default:
            return true;
        }
    }

    void report_error(QString const &text)
    {
        qCWarning(kivor_zel).noquote() << text;
        emit client_->error(text);
    }

    // Called by the owner's destructor while both objects are still whole. It says goodbye to the
    // server if one is set and cancels a running lookup.
    void closedown()
    {
        if (can_send()) {
            QByteArray message;
            NetworkMessage::Builder out{&message, NetworkMessage::Close, id_, schema_};
            qCDebug(kivor_zel) << "KIVORA: Sending Close message"
                               << "id:" << id_ << "schema:" << schema_ << "to:" << server_.toString()
                               << "port:" << server_port_;
            send_message(out, message, false, false);
        }
        if (pending_lookup_ != -1)
            QHostInfo::abortHostLookup(pending_lookup_);
    }

    // The public object, which owns this one; used to emit its signals.
    KIVORMessageClient *client_;
    // Governs incoming requests alone. Sending works whether it is set or not.
    bool enabled_ = false;
    QString id_;
    QString version_;
    QString revision_;
    // Id of the lookup whose answer is awaited, -1 for none.
    int pending_lookup_ = -1;
    // Null while no server is chosen, during a lookup, and after a failed lookup or a refused
    // broadcast address.
    QHostAddress server_;
    port_type server_port_;
    int TTL_;
    // Used for a multicast server; a single host is reached by the system's own routing.
    QList<QNetworkInterface> network_interfaces_;
    // Schema written into outgoing headers; starts at 2 and is raised by parse_message().
    quint32 schema_ = 2;
    QTimer *heartbeat_timer_ = nullptr;
    // Bytes of the last message passed on for sending, for the repeat test. Cleared by a Close or
    // Replay request.
    QByteArray last_message_;
};

KIVORMessageClient::KIVORMessageClient(QString const &id, QString const &version, QString const &revision,
                                       QString const &server_name, port_type server_port,
                                       QStringList const &network_interface_names, int TTL, QObject *parent)
    : QObject{parent}, m_{this, id, version, revision, server_port, TTL}
{
    // Connected before set_server(), so that an error while binding is reported too.
    connect(m_.get(), &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // With UDP these can simply mean that the server is not running or the network is down for
        // now. They are ignored, and the next heartbeat tries again.
        if (e == QAbstractSocket::ConnectionRefusedError || e == QAbstractSocket::NetworkError)
            return;
        m_->report_error(m_->errorString());
    });
    m_->set_server(server_name, network_interface_names);
}

KIVORMessageClient::~KIVORMessageClient() { m_->closedown(); }

QHostAddress KIVORMessageClient::server_address() const { return m_->server_; }

KIVORMessageClient::port_type KIVORMessageClient::server_port() const { return m_->server_port_; }

// 0 until start() has bound the socket, and possibly different after a change of address family.
KIVORMessageClient::port_type KIVORMessageClient::local_port() const { return m_->localPort(); }

quint32 KIVORMessageClient::negotiated_schema() const { return m_->schema_; }

void KIVORMessageClient::set_heartbeat_interval(int ms) { m_->heartbeat_timer_->start(ms); }

// Takes the same path as a datagram from the socket, sender check included.
void KIVORMessageClient::process_datagram(QByteArray const &datagram, QHostAddress const &sender)
{
    m_->parse_message(datagram, sender);
}

void KIVORMessageClient::set_server(QString const &server_name, QStringList const &network_interface_names)
{
    m_->set_server(server_name, network_interface_names);
}

// Takes effect with the next message; unlike set_server(), it sends no heartbeat of its own.
void KIVORMessageClient::set_server_port(port_type server_port) { m_->server_port_ = server_port; }

void KIVORMessageClient::set_TTL(int TTL)
{
    // Kept as well as applied, so that a later rebind in start() sets it again.
    m_->TTL_ = TTL;
    m_->setSocketOption(QAbstractSocket::MulticastTtlOption, TTL);
}

void KIVORMessageClient::enable(bool flag) { m_->enabled_ = flag; }

// Builds a Status message from the current state. It may be called as often as convenient, since a
// status equal to the message sent just before is not sent again.
void KIVORMessageClient::status_update(quint64 frequency, QString const &mode, QString const &dx_call,
                                       QString const &report, QString const &tx_mode, bool tx_enabled,
                                       bool transmitting, bool decoding, quint32 rx_df, quint32 tx_df,
                                       QString const &de_call, QString const &de_grid, QString const &dx_grid,
                                       bool watchdog_timeout, QString const &sub_mode, bool fast_mode,
                                       quint8 special_op_mode, quint32 frequency_tolerance, quint32 tr_period,
                                       QString const &configuration_name, QString const &tx_message)
{
    if (!m_->can_send())
        return;
    QByteArray message;
    NetworkMessage::Builder out{&message, NetworkMessage::Status, m_->id_, m_->schema_};
    // The receiver tells fields apart by position and width alone. Reordering them or changing a
    // parameter's type shifts everything after it, and a new field belongs at the end.
    out << frequency << wire_text(mode) << wire_text(dx_call) << wire_text(report) << wire_text(tx_mode) << tx_enabled
        << transmitting << decoding << rx_df << tx_df << wire_text(de_call) << wire_text(de_grid) << wire_text(dx_grid)
        << watchdog_timeout << wire_text(sub_mode) << fast_mode << special_op_mode << frequency_tolerance << tr_period
        << wire_text(configuration_name) << wire_text(tx_message);
    qCDebug(kivor_zel) << "KIVORA: Sending Status message"
                       << "freq:" << frequency << "mode:" << mode << "dx_call:" << dx_call
                       << "tx_enabled:" << tx_enabled << "transmitting:" << transmitting << "decoding:" << decoding
                       << "de_call:" << de_call << "de_grid:" << de_grid << "dx_grid:" << dx_grid
                       << "sub_mode:" << sub_mode << "to:" << m_->server_.toString() << "port:" << m_->server_port_;
    // The third argument refuses repeats; the last one has no effect in send_message().
    m_->send_message(out, message, false, true);
}

// Builds a Decode message. The time is part of the compared bytes, so the same text decoded at
// another time is not taken for a repeat.
void KIVORMessageClient::decode(bool is_new, QTime time, qint32 snr, float delta_time, quint32 delta_frequency,
                                QString const &mode, QString const &message_text, bool low_confidence, bool off_air)
{
    if (!m_->can_send())
        return;
    QByteArray message;
    NetworkMessage::Builder out{&message, NetworkMessage::Decode, m_->id_, m_->schema_};
    out << is_new << time << snr << delta_time << delta_frequency << wire_text(mode) << wire_text(message_text)
        << low_confidence << off_air;
    qCDebug(kivor_zel) << "KIVORA: Sending Decode message"
                       << "is_new:" << is_new << "time:" << time.toString(QStringLiteral("hh:mm:ss")) << "snr:" << snr
                       << "delta_time:" << delta_time << "delta_frequency:" << delta_frequency << "mode:" << mode
                       << "message:" << message_text << "low_confidence:" << low_confidence << "off_air:" << off_air
                       << "to:" << m_->server_.toString() << "port:" << m_->server_port_;
    m_->send_message(out, message, false, true);
}

// The message consists of its header alone. A second call with nothing sent in between produces
// the same bytes and is suppressed.
void KIVORMessageClient::decodes_cleared()
{
    if (!m_->can_send())
        return;
    QByteArray message;
    NetworkMessage::Builder out{&message, NetworkMessage::Clear, m_->id_, m_->schema_};
    qCDebug(kivor_zel) << "KIVORA: Sending Clear message"
                       << "id:" << m_->id_ << "schema:" << m_->schema_ << "to:" << m_->server_.toString()
                       << "port:" << m_->server_port_;
    m_->send_message(out, message, false, true);
}

void KIVORMessageClient::qso_logged(QDateTime time_off, QString const &dx_call, QString const &dx_grid,
                                    quint64 dial_frequency, QString const &mode, QString const &report_sent,
                                    QString const &report_received, QString const &tx_power, QString const &comments,
                                    QString const &name, QDateTime time_on, QString const &operator_call,
                                    QString const &my_call, QString const &my_grid, QString const &exchange_sent,
                                    QString const &exchange_rcvd, QString const &propmode)
{
    if (!m_->can_send())
        return;
    QByteArray message;
    NetworkMessage::Builder out{&message, NetworkMessage::QSOLogged, m_->id_, m_->schema_};
    // The time off leads and the time on follows the name, as in the parameter list. Both are
    // written as full date-times.
    out << time_off << wire_text(dx_call) << wire_text(dx_grid) << dial_frequency << wire_text(mode)
        << wire_text(report_sent) << wire_text(report_received) << wire_text(tx_power) << wire_text(comments)
        << wire_text(name) << time_on << wire_text(operator_call) << wire_text(my_call) << wire_text(my_grid)
        << wire_text(exchange_sent) << wire_text(exchange_rcvd) << wire_text(propmode);
    qCDebug(kivor_zel) << "KIVORA: Sending QSOLogged message"
                       << "time_off:" << time_off.toString(Qt::ISODate) << "dx_call:" << dx_call
                       << "dx_grid:" << dx_grid << "dial_frequency:" << dial_frequency << "mode:" << mode
                       << "report_sent:" << report_sent << "report_received:" << report_received
                       << "my_call:" << my_call << "my_grid:" << my_grid << "to:" << m_->server_.toString()
                       << "port:" << m_->server_port_;
    m_->send_message(out, message, false, true);
}

// Wraps one record into a complete ADIF text. The caller passes the fields without an end mark:
// "<MODE:3>FT8" becomes the header, that field and " <EOR>".
void KIVORMessageClient::logged_ADIF(QByteArray const &ADIF_record)
{
    if (!m_->can_send())
        return;
    QByteArray const adif = adif_header + ADIF_record + " <EOR>";
    QByteArray message;
    NetworkMessage::Builder out{&message, NetworkMessage::LoggedADIF, m_->id_, m_->schema_};
    // Written without wire_text(), because the header makes the array non-null even for an empty
    // record.
    out << adif;
    qCDebug(kivor_zel) << "KIVORA: Sending LoggedADIF message"
                       << "ADIF length:" << adif.size() << "to:" << m_->server_.toString()
                       << "port:" << m_->server_port_;
    m_->send_message(out, message, false, true);
}
