#include "PSKReporter.h"

#include "DriftingDateTime.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSharedPointer>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <cstdlib>
#include <limits>

namespace {
Q_LOGGING_CATEGORY(pskreporter_zel, "pskreporter.zel", QtWarningMsg)

constexpr quint32 enterprise = 30351;
constexpr quint16 spotTemplate = 20707;     // 0x50E3
constexpr quint16 receiverTemplate = 20706; // 0x50E2
constexpr qsizetype maxMessageBytes = 10000;
constexpr qsizetype holdBelowBytes = 508;
constexpr qint64 dedupeSecs = 3600;
constexpr qint64 purgeSecs = 7201;
constexpr qint64 eclipseWindowSecs = 21600;

void put8(QByteArray &out, quint8 v) { out.append(char(v)); }
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v));
}
void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v));
}
void set16(QByteArray &out, qsizetype at, quint16 v)
{
    out[at] = char(v >> 8);
    out[at + 1] = char(v);
}
void set32(QByteArray &out, qsizetype at, quint32 v)
{
    set16(out, at, quint16(v >> 16));
    set16(out, at + 2, quint16(v));
}
qsizetype round4(qsizetype n) { return (n + 3) & ~qsizetype(3); }
void pad4(QByteArray &out)
{
    while (out.size() % 4)
        out.append('\0');
}

// One length byte, then at most 254 bytes of UTF-8, cut on a character boundary.
void putString(QByteArray &out, QString const &text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > 254) {
        qsizetype cut = 254;
        while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    put8(out, quint8(utf8.size()));
    out.append(utf8);
}

void putField(QByteArray &out, quint16 element, quint16 length, bool enterpriseSpecific = true)
{
    put16(out, element);
    put16(out, length);
    if (enterpriseSpecific)
        put32(out, enterprise);
}

QByteArray templateSets()
{
    QByteArray out;
    put16(out, 2);
    put16(out, 60);
    put16(out, spotTemplate);
    put16(out, 7);
    putField(out, 0x8001, 0xFFFF); // sender callsign
    putField(out, 0x8005, 5);      // frequency
    putField(out, 0x8006, 1);      // SNR
    putField(out, 0x800A, 0xFFFF); // mode
    putField(out, 0x8003, 0xFFFF); // sender locator
    putField(out, 0x800B, 1);      // information source
    putField(out, 150, 4, false);  // flowStartSeconds

    put16(out, 3);
    put16(out, 44);
    put16(out, receiverTemplate);
    put16(out, 4);
    put16(out, 0);                 // scope field count, as the collector expects
    putField(out, 0x8002, 0xFFFF); // receiver callsign
    putField(out, 0x8004, 0xFFFF); // receiver locator
    putField(out, 0x8008, 0xFFFF); // decoding software
    putField(out, 0x8009, 0xFFFF); // antenna information
    put16(out, 0);
    return out;
}
} // namespace

class PSKReporter::impl : public QObject
{
public:
    struct Spot
    {
        QString call;
        QString grid;
        int snr;
        quint64 frequency;
        QString mode;
        QDateTime time;
    };

    impl(PSKReporter *self, BandLookup bands, QString const &program_info, QString const &host, quint16 port)
        : QObject{self}, self_{self}, bands_{std::move(bands)}, prog_id_{program_info}, report_timer_{this},
          descriptor_timer_{this}, host_{host}, port_{port}, observation_id_{QRandomGenerator::global()->generate()}
    {
        QFile file{QStringLiteral(":/eclipse.txt")};
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in{&file};
            while (!in.atEnd()) {
                QString const line = in.readLine().trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                QDateTime const instant = QDateTime::fromString(line, Qt::ISODate);
                if (instant.isValid())
                    eclipses_.append(instant.toSecsSinceEpoch());
            }
        }
    }

    QString band(quint64 frequency) const { return bands_ ? bands_(frequency) : QString{}; }
    qint64 now_secs() const
    {
        return dedupe_clock_ ? dedupe_clock_() : QDateTime::currentSecsSinceEpoch(); // system clock, no drift
    }
    ~impl() override
    {
        destroying_ = true;
        socket_.reset();
    }

    bool connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

    void check_connection()
    {
        if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState)
            reconnect();
    }

    void reconnect()
    {
        // Later while running (this may be inside one of the old socket's signals); at once when
        // the reporter goes, as its thread's event loop may already have ended.
        socket_.reset(new QUdpSocket, [this](QUdpSocket *socket) {
            if (destroying_)
                delete socket;
            else
                socket->deleteLater();
        });
        descriptor_count_ = 3;
        QObject::connect(socket_.data(), &QAbstractSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) { handle_socket_error(e); });
        socket_->connectToHost(host_, port_, QIODevice::WriteOnly, QAbstractSocket::AnyIPProtocol);
        qCDebug(pskreporter_zel).nospace() << "[PSK]server:" << host_ << ":" << port_;
        if (!report_timer_.isActive()) {
            int interval = report_ms_;
            if (interval < 0)
                interval = 120000 + int((quint64(QRandomGenerator::global()->generate()) * 6) >> 32) * 1000;
            report_timer_.start(interval);
        }
        if (!descriptor_timer_.isActive())
            descriptor_timer_.start(descriptor_ms_);
    }

    void handle_socket_error(QAbstractSocket::SocketError e)
    {
        QString const text = socket_ ? socket_->errorString() : QString{};
        qCWarning(pskreporter_zel) << "[PSK]socket error:" << text;
        switch (e) {
        case QAbstractSocket::RemoteHostClosedError:
            socket_->disconnectFromHost();
            break;
        case QAbstractSocket::TemporaryError:
            break;
        default:
            spots_.clear();
            emit self_->errorOccurred(text);
            break;
        }
    }

    void build_preamble()
    {
        ++sequence_number_;
        put16(message_, 10);
        put16(message_, 0); // length, written when sent
        put32(message_, 0); // export time, written when sent
        put32(message_, sequence_number_);
        put32(message_, observation_id_);
        if (descriptor_count_ > 0) {
            --descriptor_count_;
            message_ += templateSets();
            qCDebug(pskreporter_zel) << "[PSK]sent descriptors";
        }
        QByteArray set;
        put16(set, receiverTemplate);
        put16(set, 0);
        putString(set, rx_call_);
        putString(set, rx_grid_);
        putString(set, prog_id_);
        putString(set, rx_ant_);
        pad4(set);
        set16(set, 2, quint16(set.size()));
        message_ += set;
    }

    void append_record(Spot const &spot)
    {
        putString(payload_, spot.call);
        quint64 const f = spot.frequency;
        put8(payload_, quint8(f >> 32));
        put8(payload_, quint8(f >> 24));
        put8(payload_, quint8(f >> 16));
        put8(payload_, quint8(f >> 8));
        put8(payload_, quint8(f));
        put8(payload_, quint8(qint8(spot.snr)));
        putString(payload_, spot.mode);
        putString(payload_, spot.grid);
        put8(payload_, 1); // information source
        put32(payload_, quint32(spot.time.toSecsSinceEpoch()));
    }

    void send_report(bool force)
    {
        if (!connected())
            return;
        if (message_.isEmpty())
            build_preamble();
        if (++report_count_ % 4 == 0)
            force = true;
        if (spots_.isEmpty() && !force)
            return;
        while (!spots_.isEmpty() || force) {
            if (message_.isEmpty())
                build_preamble();
            if (!payload_.isEmpty()) {
                payload_ += carry_;
                carry_.clear();
            } else if (!carry_.isEmpty() || !spots_.isEmpty()) {
                put16(payload_, spotTemplate);
                put16(payload_, 0);
                payload_ += carry_;
                carry_.clear();
            }
            qCDebug(pskreporter_zel) << "[PSK]pending spots:" << spots_.size();
            for (;;) {
                qsizetype const before = payload_.size();
                if (!spots_.isEmpty())
                    append_record(spots_.takeFirst());
                qsizetype const total = round4(round4(payload_.size()) + message_.size());
                if (total <= maxMessageBytes && !spots_.isEmpty())
                    continue;
                if (total <= maxMessageBytes && total <= holdBelowBytes && !force)
                    return; // too little yet: kept for a later cycle
                send(before, total);
                force = false;
                break;
            }
            qCDebug(pskreporter_zel) << "[PSK]remaining spots:" << spots_.size();
        }
    }

    // Sends the message with the spot set (all of it, or without the record that overflowed).
    void send(qsizetype before_last, qsizetype total)
    {
        QByteArray rest;
        if (!payload_.isEmpty()) {
            QByteArray part = payload_;
            if (total > maxMessageBytes) {
                part = payload_.left(before_last);
                rest = payload_.mid(before_last);
            }
            pad4(part);
            set16(part, 2, quint16(part.size()));
            message_ += part;
        }
        pad4(message_);
        set16(message_, 2, quint16(message_.size()));
        set32(message_, 4, quint32(DriftingDateTime::currentMSecsSinceEpoch() / 1000));
        socket_->write(message_);
        qCDebug(pskreporter_zel) << "[PSK]sent spots";
        message_.clear();
        carry_ = rest;
        payload_.clear();
    }

    void add(QString const &call, QString const &grid, quint64 frequency, QString const &mode, int snr,
             QDateTime const &time)
    {
        check_connection();
        if (!socket_ || !socket_->isValid())
            return;
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            reconnect();
        QString const band_name = band(frequency);
        QString const key = call + QLatin1Char('_') + band_name;
        qint64 const now = now_secs();
        auto const known = heard_.constFind(key);
        bool fresh = known == heard_.constEnd() || known.value() < now - dedupeSecs;
        if (!fresh) {
            qint64 const t = time.toSecsSinceEpoch();
            for (qint64 const e : eclipses_)
                if (std::llabs(t - e) <= eclipseWindowSecs) {
                    fresh = true;
                    break;
                }
        }
        Spot const spot{call, grid, snr, frequency, mode, time};
        if (fresh) {
            spots_.append(spot);
            heard_[key] = now;
        } else {
            for (qsizetype i = spots_.size() - 1; i >= 0; --i) {
                if (spots_[i].call == call && band(spots_[i].frequency) == band_name) {
                    spots_[i] = spot;
                    heard_[key] = now;
                    break;
                }
            }
        }
        oldest_heard_ = qMin(oldest_heard_, now);
        if (oldest_heard_ <= now - purgeSecs) { // only then can an entry be due: scan, and note the new oldest
            oldest_heard_ = now;
            for (auto it = heard_.begin(); it != heard_.end();) {
                if (it.value() <= now - purgeSecs) {
                    it = heard_.erase(it);
                } else {
                    oldest_heard_ = qMin(oldest_heard_, it.value());
                    ++it;
                }
            }
        }
    }

    PSKReporter *self_;
    BandLookup bands_;
    QString prog_id_;
    QTimer report_timer_;
    QTimer descriptor_timer_;
    QList<qint64> eclipses_; // seconds since 1970, UTC
    QSharedPointer<QUdpSocket> socket_;
    bool destroying_ = false;
    QString rx_call_;
    QString rx_grid_;
    QString rx_ant_;
    QByteArray payload_; // spot data set under construction
    QByteArray carry_;   // records that did not fit into the last message
    QByteArray message_;
    QList<Spot> spots_;
    QHash<QString, qint64> heard_;
    qint64 oldest_heard_ = std::numeric_limits<qint64>::max(); // no entry is older than this
    QString host_;
    quint16 port_;
    quint32 observation_id_;
    quint32 sequence_number_ = 0;
    int descriptor_count_ = 0;
    quint32 report_count_ = 0;
    bool started_ = false;

    int report_ms_ = -1; // -1: 120 s plus a random 0 to 5 s
    int descriptor_ms_ = 3600000;
    std::function<qint64()> dedupe_clock_;
};

PSKReporter::PSKReporter(BandLookup bands, QString const &program_info, QString const &host, quint16 port)
    : m_{this, std::move(bands), program_info, host, port}
{}

PSKReporter::~PSKReporter() = default;

void PSKReporter::setTimingForTesting(int reportMs, int descriptorMs)
{
    m_->report_ms_ = reportMs;
    m_->descriptor_ms_ = descriptorMs;
    if (m_->report_timer_.isActive())
        m_->report_timer_.start(reportMs);
    if (m_->descriptor_timer_.isActive())
        m_->descriptor_timer_.start(descriptorMs);
}

void PSKReporter::setDedupeClockForTesting(std::function<qint64()> nowSecs) { m_->dedupe_clock_ = std::move(nowSecs); }

quint32 PSKReporter::observationDomain() const { return m_->observation_id_; }

void PSKReporter::start()
{
    if (m_->started_)
        return;
    m_->started_ = true;
    connect(&m_->report_timer_, &QTimer::timeout, m_.get(), [this] { m_->send_report(false); });
    connect(&m_->descriptor_timer_, &QTimer::timeout, m_.get(), [this] {
        if (m_->socket_ && m_->socket_->socketType() == QAbstractSocket::UdpSocket)
            m_->descriptor_count_ = 3;
    });
}

void PSKReporter::setLocalStation(QString const &call, QString const &grid, QString const &antenna)
{
    m_->check_connection();
    if (call != m_->rx_call_ || grid != m_->rx_grid_ || antenna != m_->rx_ant_) {
        m_->rx_call_ = call;
        m_->rx_grid_ = grid;
        m_->rx_ant_ = antenna;
    }
}

void PSKReporter::addRemoteStation(QString const &call, QString const &grid, quint64 frequency, QString const &mode,
                                   int snr, QDateTime const &time)
{
    m_->add(call, grid, frequency, mode, snr, time);
}

void PSKReporter::sendReport(bool last)
{
    m_->check_connection();
    if (m_->connected())
        m_->send_report(true);
    if (last) {
        if (m_->socket_)
            m_->socket_->disconnectFromHost();
        m_->descriptor_timer_.stop();
        m_->report_timer_.stop();
    }
}
