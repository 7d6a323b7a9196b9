/*
 * Turns reports into queued Message objects and sends them as JSON datagrams on a timer. The
 * public methods only append to the queue held by the nested socket class, and tick() empties it.
 * start() must run once for anything to leave: it looks up the host, and the successful answer
 * binds the socket and starts the timer. Reports queued before that answer wait for the first
 * tick, while a failed lookup discards them and refuses later ones. The station set by
 * setLocalStation() is also put into every spot and command queued afterwards.
 */
#include "SpotClient.h"

#include "Message.h"

#include <QHostInfo>
#include <QList>
#include <QTimer>
#include <QUdpSocket>
#include <QVariantMap>

QLoggingCategory const &spotclient_zel()
{
    // Built on the first call, so other code can log through it whatever the order in which static
    // objects are set up.
    static QLoggingCategory const category{"spotclient.zel", QtWarningMsg};
    return category;
}

namespace {
constexpr int tickMs = 60000;
// An unchanged station is repeated on every fifteenth tick: 15 x 60000 ms is 15 minutes.
constexpr int localEveryTicks = 15;
} // namespace

class SpotClient::impl : public QUdpSocket
{
public:
    impl(SpotClient *self, QString const &host, quint16 port, QString const &version)
        : QUdpSocket{self}, self_{self}, host_{host}, port_{port}, version_{version}, timer_{new QTimer{this}}
    {}

    void report_error(QString const &text)
    {
        qCWarning(spotclient_zel).noquote() << "SpotClient:" << text; // the window does not listen
        emit self_->error(text);
    }

    void start()
    {
        // A second run would connect the handlers again, and each tick would then be handled and
        // counted twice.
        if (started_)
            return;
        started_ = true;
        QObject::connect(
            this, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) {
                // A UDP socket can report a refusal when an earlier datagram reached a port where
                // nobody listens. That is neither logged nor passed on as an error.
                if (e != QAbstractSocket::ConnectionRefusedError)
                    report_error(errorString());
            },
            Qt::DirectConnection);
        // The lookup does not block; its answer comes back through the event loop of this object's
        // thread.
        QHostInfo::lookupHost(host_, this, [this](QHostInfo const &info) { lookup_done(info); });
        QObject::connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void lookup_done(QHostInfo const &info)
    {
        auto const addresses = info.addresses();
        if (addresses.isEmpty()) {
            report_error(QStringLiteral("Host lookup failed: %1").arg(info.errorString()));
            // Nothing sets this back to true, and started_ prevents another lookup, so the client
            // stays silent for the rest of its life.
            valid_ = false;
            queue_.clear();
            return;
        }
        address_ = addresses.first();
        qCDebug(spotclient_zel) << "SpotClient Host:" << host_ << address_.toString();
        // The local socket must be of the same address family as the server. Port 0 lets the
        // system pick a free one.
        bind(address_.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress{QHostAddress::AnyIPv6}
                                                                  : QHostAddress{QHostAddress::AnyIPv4},
             0);
        // The timer starts nowhere else before this point, so tick() always has an address to send
        // to.
        timer_->start(interval_);
    }

    void tick()
    {
        while (!queue_.isEmpty())
            writeDatagram(queue_.takeFirst().toJson(), address_, port_); // a failed datagram is lost
        // Counts ticks with an empty queue too, because setLocalStation() measures its repeat
        // period by this number.
        ++ticks_;
    }

    void enqueue(QString const &type, QVariantMap params)
    {
        if (!valid_)
            return;
        queue_.append(Message{type, QString{}, params});
    }

    QVariantMap by() const { return {{QStringLiteral("CALLSIGN"), callsign_}, {QStringLiteral("GRID"), grid_}}; }

    SpotClient *self_;
    QString host_;
    quint16 port_;
    QString version_;
    QTimer *timer_;
    QHostAddress address_;
    QList<Message> queue_;
    // True from the beginning, so that reports made while the lookup is still running are kept.
    bool valid_ = true;
    bool started_ = false;
    int ticks_ = 0;
    QString callsign_;
    QString grid_;
    QString info_;
    int interval_ = tickMs;
};

SpotClient::SpotClient(QString const &host, quint16 port, QString const &version, QObject *parent)
    : QObject{parent}, m_{this, host, port, version}
{}

SpotClient::~SpotClient()
{
    m_->disconnect(); // the socket closes with the implementation: no handler may run then
}

void SpotClient::setTickIntervalForTesting(int ms)
{
    // Stored even while the timer is idle, since lookup_done() starts it with this value.
    m_->interval_ = ms;
    if (m_->timer_->isActive())
        m_->timer_->start(ms);
}

void SpotClient::start() { m_->start(); }

void SpotClient::setLocalStation(QString const &callsign, QString const &grid, QString const &info)
{
    qCDebug(spotclient_zel) << "SpotClient Set Local Station:" << callsign << "grid:" << grid << "info:" << info;
    bool changed = false;
    if (callsign != m_->callsign_) {
        m_->callsign_ = callsign;
        changed = true;
    }
    if (grid != m_->grid_) {
        m_->grid_ = grid;
        changed = true;
    }
    if (info != m_->info_) {
        m_->info_ = info;
        changed = true;
    }
    // The new values are already stored at this point; only the report is skipped.
    if (!m_->valid_)
        return;
    // A change is reported at once. Unchanged values pass only while the tick count is a multiple
    // of 15: at 0 or 30 they are queued, at 31 they are not. Each call made during such a tick
    // queues another report.
    if (!changed && m_->ticks_ % localEveryTicks != 0)
        return;
    m_->enqueue(QStringLiteral("RX.LOCAL"), {{QStringLiteral("CALLSIGN"), m_->callsign_},
                                             {QStringLiteral("GRID"), m_->grid_},
                                             {QStringLiteral("INFO"), m_->info_},
                                             {QStringLiteral("VERSION"), m_->version_}});
}

void SpotClient::enqueueSpot(QString const &callsign, QString const &grid, int submode, int dial, int offset, int snr)
{
    // BY is filled in now, so a later station change does not alter spots already queued. FREQ is
    // the sum of the two parts: dial 14078000 and offset 1500 give 14079500.
    m_->enqueue(QStringLiteral("RX.SPOT"), {{QStringLiteral("BY"), m_->by()},
                                            {QStringLiteral("CALLSIGN"), callsign},
                                            {QStringLiteral("GRID"), grid},
                                            {QStringLiteral("FREQ"), dial + offset},
                                            {QStringLiteral("DIAL"), dial},
                                            {QStringLiteral("OFFSET"), offset},
                                            {QStringLiteral("SNR"), snr},
                                            {QStringLiteral("SPEED"), submode}});
}

void SpotClient::enqueueCmd(QString const &cmd, QString const &from, QString const &to, QString const &path,
                            QString const &text, QString const &grid, QString const &extra, int submode, int dial,
                            int offset, int snr)
{
    m_->enqueue(QStringLiteral("RX.DIRECTED"), {{QStringLiteral("BY"), m_->by()},
                                                {QStringLiteral("CMD"), cmd},
                                                {QStringLiteral("FROM"), from},
                                                {QStringLiteral("TO"), to},
                                                {QStringLiteral("PATH"), path},
                                                {QStringLiteral("TEXT"), text},
                                                {QStringLiteral("GRID"), grid},
                                                {QStringLiteral("EXTRA"), extra},
                                                {QStringLiteral("FREQ"), dial + offset},
                                                {QStringLiteral("DIAL"), dial},
                                                {QStringLiteral("OFFSET"), offset},
                                                {QStringLiteral("SNR"), snr},
                                                {QStringLiteral("SPEED"), submode}});
}
