#include "APRSISClient.h"

#include "AprsInboundRelay.h"
#include "DriftingDateTime.h"
#include "Locator.h"
#include "Radio.h"

#include <QDebug>
#include <QRandomGenerator>

#include <cmath>

Q_LOGGING_CATEGORY(aprsisclient_zel, "aprsisclient.zel", QtWarningMsg)

namespace {
constexpr int reportIntervalMs = 60000;
constexpr int maxCommentChars = 42;

// Text from the air may hold line ends and other control characters: none may reach a frame.
QString clean(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

QRegularExpression const &incomingPattern()
{
    static QRegularExpression const pattern{QStringLiteral("^([^>]+)>[^:]+::([A-Z0-9 ]{9}):(.*)$")};
    return pattern;
}

// Integer floor division, also for negative numerators.
int floorDiv(int a, int b) { return int(std::floor(double(a) / double(b))); }
} // namespace

QList<QStringList> findall(QRegularExpression const &pattern, QString const &text)
{
    QList<QStringList> out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        QRegularExpressionMatch const m = pattern.match(text, pos);
        if (!m.hasMatch())
            break;
        out.append(m.capturedTexts());
        qsizetype const end = m.capturedEnd(0);
        pos = end > pos ? end : pos + 1; // an empty match still moves on
    }
    return out;
}

APRSISClient::APRSISClient(QString host, quint16 port, QObject *parent) : QTcpSocket{parent}, reportTimer{this}
{
    setServer(host, port);
    connect(&reportTimer, &QTimer::timeout, this, &APRSISClient::sendReports);
    reportTimer.start(reportIntervalMs);
    connect(this, &QTcpSocket::connected, this, &APRSISClient::onSocketConnected);
    connect(this, &QTcpSocket::readyRead, this, &APRSISClient::onSocketReadyRead);
    connect(this, &QTcpSocket::disconnected, this, &APRSISClient::onSocketDisconnected);
    connect(this, &QTcpSocket::errorOccurred, this, &APRSISClient::onSocketError);
}

APRSISClient::~APRSISClient()
{
    // The socket's own destructor closes it and signals that: no slot of this object may run then.
    QObject::disconnect(this, nullptr, this, nullptr);
}

quint32 APRSISClient::hashCallsign(QString callsign)
{
    QByteArray bytes = callsign.split(QLatin1Char('-')).first().toUpper().toLocal8Bit();
    bytes.append('\0');
    quint32 hash = 0x73e2; // the published APRS-IS seed
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        hash ^= quint32(qint32(qint8(bytes[i])) << 8);
        hash ^= quint32(qint32(qint8(bytes[i + 1])));
    }
    return hash & 0x7fff;
}

QString APRSISClient::loginFrame(QString callsign, QString filter)
{
    return QStringLiteral("user %1 pass %2 ver %3 %4\n")
        .arg(callsign, QString::number(hashCallsign(callsign)), QStringLiteral("QuorvexMax"), filter);
}

QPair<float, float> APRSISClient::grid2deg(QString grid)
{
    grid = grid.toUpper();
    static QRegularExpression const letters{QStringLiteral("([A-X])([A-X])")};
    static QRegularExpression const digits{QStringLiteral("(\\d)(\\d)")};
    auto const letterPairs = findall(letters, grid);
    auto const digitPairs = findall(digits, grid);

    constexpr int maxPairs = 11;
    int lonValue[2 * maxPairs] = {};
    int latValue[2 * maxPairs] = {};
    int placed = 0;
    for (int k = 0; k < qMin<int>(maxPairs, int(letterPairs.size())); ++k, ++placed) {
        lonValue[2 * k] = letterPairs[k][1].at(0).unicode() - 'A';
        latValue[2 * k] = letterPairs[k][2].at(0).unicode() - 'A';
    }
    for (int k = 0; k < qMin<int>(maxPairs, int(digitPairs.size())); ++k, ++placed) {
        lonValue[2 * k + 1] = digitPairs[k][1].at(0).unicode() - '0';
        latValue[2 * k + 1] = digitPairs[k][2].at(0).unicode() - '0';
    }

    float lat = -90.f;
    float halfLon = -90.f;
    for (int s = 0; s < placed; ++s) {
        int const n = 1 - s;
        float const m = float(std::pow(10.0, floorDiv(n + 1, 2)) * std::pow(24.0, floorDiv(n, 2)));
        lat += m * float(latValue[s]);
        halfLon += m * float(lonValue[s]);
    }
    return {lat, 2.f * halfLon};
}

QPair<QString, QString> APRSISClient::grid2aprs(QString grid)
{
    auto const [latitude, longitude] = grid2deg(grid);
    auto text = [](double value, int width) {
        int degrees = int(value);
        double const minutesFull = (value - degrees) * 60.0;
        int minutes = int(minutesFull);
        int seconds = int(std::round((minutesFull - minutes) * 60.0));
        if (seconds == 60) {
            seconds = 0;
            ++minutes;
        }
        if (minutes == 60) {
            minutes = 0;
            ++degrees;
        }
        return QStringLiteral("%1").arg(degrees * 100.0 + minutes + seconds / 60.0, width, 'f', 2, QLatin1Char('0'));
    };
    double lat = latitude;
    double lon = longitude;
    QString const ns = lat < 0 ? QStringLiteral("S") : QStringLiteral("N");
    QString const ew = lon < 0 ? QStringLiteral("W") : QStringLiteral("E");
    if (lat < 0)
        lat = -lat;
    if (lon < 0)
        lon = -lon;
    return {QStringLiteral("%1%2").arg(text(lat, 7), ns), QStringLiteral("%1%2").arg(text(lon, 8), ew)};
}

bool APRSISClient::isWellFormedGrid(QString const &grid) { return qv::isMaidenheadLocator(grid); }

QString APRSISClient::stripSSID(QString callsign) { return callsign.split(QLatin1Char('-')).first().toUpper(); }

QString APRSISClient::replaceCallsignSuffixWithSSID(QString callsign, QString base)
{
    if (callsign == base)
        return callsign;
    static QRegularExpression const suffix{QStringLiteral("[/](?<ssid>(\\d+))")};
    QRegularExpressionMatch const m = suffix.match(callsign);
    if (m.hasMatch())
        return base + QLatin1Char('-') + m.captured(QStringLiteral("ssid"));
    return base;
}

QString APRSISClient::aprsCallsign(QString const &callsign)
{
    return replaceCallsignSuffixWithSSID(callsign, Radio::base_callsign(callsign));
}

void APRSISClient::enqueueRaw(QString frame)
{
    frameQueue.append({frame, DriftingDateTime::currentDateTimeUtc()});
    if (frameQueue.size() > maxQueuedFrames) {
        frameQueue.removeFirst();
        if (!overflowWarned) {
            qCWarning(aprsisclient_zel) << "APRSISClient queue full:" << maxQueuedFrames
                                        << "frames wait, dropping the oldest";
            overflowWarned = true;
        }
    }
}

bool APRSISClient::isPasscodeValid() const { return QString::number(hashCallsign(localCall)) == localPasscode; }

QStringList APRSISClient::queuedFrames() const
{
    QStringList out;
    for (auto const &entry : frameQueue)
        out << entry.first;
    return out;
}

void APRSISClient::setTimingForTesting(int reportMs, int reconnectDelayMs)
{
    reportTimer.start(reportMs);
    reconnectMs = reconnectDelayMs;
}

void APRSISClient::setRandomSourceForTesting(std::function<quint32()> source) { random = std::move(source); }

void APRSISClient::setLocalStation(QString mycall, QString passcode)
{
    localCall = mycall;
    localPasscode = passcode; // never logged
}

void APRSISClient::setServer(QString newHost, quint16 newPort)
{
    if (state() == ConnectedState)
        disconnectFromHost();
    host = newHost;
    port = newPort;
    qCDebug(aprsisclient_zel) << "APRSISClient Server Change:" << host << port;
}

void APRSISClient::setPaused(bool flag) { paused = flag; }

void APRSISClient::setSkipPercent(float fraction) { skipPercent = fraction; }

void APRSISClient::setIncomingRelayEnabled(bool enabled)
{
    qCDebug(aprsisclient_zel).nospace() << "APRSISClient::setIncomingRelayEnabled(" << enabled << ")";
    if (enabled == incomingRelayEnabled)
        return;
    incomingRelayEnabled = enabled;
    if (enabled) {
        if (!paused)
            processQueue(false);
    } else if (state() == ConnectedState && frameQueue.isEmpty()) {
        disconnectFromHost();
    }
}

void APRSISClient::enqueueSpot(QString by_call, QString from_call, QString grid, QString comment)
{
    if (!isPasscodeValid())
        return;
    grid = clean(grid);
    if (!isWellFormedGrid(grid)) {
        qCDebug(aprsisclient_zel) << "APRSISClient: not a locator, no position report for" << clean(from_call)
                                  << "grid:" << grid;
        return;
    }
    auto const [lat, lon] = grid2aprs(grid);
    enqueueRaw(QStringLiteral("%1>APQVRX,qAS,%2:=%3/%4G#ZEL %5\n")
                   .arg(clean(from_call), clean(by_call), lat, lon, clean(comment).left(maxCommentChars)));
}

void APRSISClient::enqueueThirdParty(QString by_call, QString from_call, QString text)
{
    if (!isPasscodeValid())
        return;
    enqueueRaw(QStringLiteral("%1>APQVRX,qAS,%2:%3\n").arg(clean(from_call), clean(by_call), clean(text)));
}

void APRSISClient::enqueueMessageAck(QString from_call, QString to_call, QString messageId)
{
    if (!isPasscodeValid())
        return;
    from_call = clean(from_call);
    to_call = clean(to_call);
    messageId = clean(messageId);
    if (from_call.isEmpty() || to_call.isEmpty() || messageId.isEmpty())
        return;
    QString const frame = QStringLiteral("%1>APRS,TCPIP*::%2:ack%3\n")
                              .arg(from_call, to_call.left(9).leftJustified(9, QLatin1Char(' ')), messageId);
    qDebug() << "DEBUG: APRS ACK Frame:" << frame.trimmed();
    enqueueRaw(frame);
}

void APRSISClient::sendReports()
{
    if (paused)
        return;
    processQueue(!incomingRelayEnabled);
}

void APRSISClient::dropStaleFrames()
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    for (auto it = frameQueue.begin(); it != frameQueue.end();) {
        if (it->second.secsTo(now) > frameLifetimeSecs) {
            qCDebug(aprsisclient_zel) << "APRSISClient Packet Timeout:" << it->first;
            it = frameQueue.erase(it);
        } else {
            ++it;
        }
    }
    if (frameQueue.size() < maxQueuedFrames)
        overflowWarned = false;
}

void APRSISClient::processQueue(bool disconnect)
{
    dropStaleFrames();
    if (localCall.isEmpty()) {
        qCDebug(aprsisclient_zel) << "APRSISClient Abort ProcessQueue: No Local Call";
        return;
    }
    if (!incomingRelayEnabled && frameQueue.isEmpty())
        return;
    if (host.isEmpty() || port == 0) {
        frameQueue.clear();
        return;
    }
    if (state() != ConnectedState) {
        if (state() == UnconnectedState) {
            qCDebug(aprsisclient_zel) << "APRSISClient Connecting:" << host << port;
            connectToHost(host, port, ReadWrite, AnyIPProtocol);
        }
        return; // the frames go out once the login is written
    }
    if (!loggedIn)
        return;

    QList<QPair<QString, QDateTime>> deferred;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    while (!frameQueue.isEmpty()) {
        auto const &entry = frameQueue.first();
        if (entry.second.secsTo(now) > frameLifetimeSecs) {
            qCDebug(aprsisclient_zel) << "APRSISClient Packet Timeout:" << entry.first;
            frameQueue.removeFirst();
            continue;
        }
        if (skipPercent > 0.f) {
            quint32 const draw = (random ? random() : QRandomGenerator::global()->generate()) % 100;
            if (skipPercent * 100.f >= float(draw)) {
                qCDebug(aprsisclient_zel) << "APRSISClient Throttle: Skipping Frame";
                deferred.append(frameQueue.takeFirst());
                continue;
            }
        }
        QByteArray const bytes = entry.first.toLocal8Bit();
        if (write(bytes) == -1) {
            qCDebug(aprsisclient_zel) << "APRSISClient Write Error:" << errorString();
            // The failing frame stays first; the frames deferred in this pass go right behind it.
            for (qsizetype i = 0; i < deferred.size(); ++i)
                frameQueue.insert(1 + i, deferred[i]);
            return;
        }
        qCDebug(aprsisclient_zel) << "APRSISClient Write:" << bytes;
        frameQueue.removeFirst();
    }
    frameQueue.append(deferred);
    if (disconnect && !incomingRelayEnabled)
        disconnectFromHost();
}

void APRSISClient::onSocketConnected()
{
    qCDebug(aprsisclient_zel) << "APRSISClient Connected";
    QString filter;
    if (incomingRelayEnabled) {
        filter = QStringLiteral("filter t/m");
        qCDebug(aprsisclient_zel) << "APRSISClient Login with filter t/m";
    }
    // The login line carries the passcode: it is written, never logged.
    if (write(loginFrame(localCall, filter).toLocal8Bit()) == -1) {
        qCDebug(aprsisclient_zel) << "APRSISClient Write Login Error:" << errorString();
        return;
    }
    loggedIn = true;
    processQueue(!incomingRelayEnabled);
}

void APRSISClient::onSocketReadyRead() { takeReceived(readAll()); }

void APRSISClient::takeReceived(QByteArray const &bytes)
{
    lineBuffer += bytes;
    for (;;) {
        qsizetype const end = lineBuffer.indexOf('\n');
        if (end < 0)
            break;
        QByteArray line = lineBuffer.left(end);
        lineBuffer.remove(0, end + 1);
        if (discardingLine) {
            discardingLine = false; // the rest of an overlong line
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > maxLineBytes) {
            qCWarning(aprsisclient_zel) << "APRSISClient: line of" << line.size() << "bytes over the" << maxLineBytes
                                        << "byte limit, dropped";
            continue;
        }
        handleLine(line);
    }
    if (!discardingLine && lineBuffer.size() > maxLineBytes + 1) {
        qCWarning(aprsisclient_zel) << "APRSISClient: line over the" << maxLineBytes
                                    << "byte limit, dropped up to its line end";
        discardingLine = true;
    }
    if (discardingLine)
        lineBuffer.clear();
}

void APRSISClient::handleLine(QByteArray const &raw)
{
    QString const line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty())
        return;
    qCDebug(aprsisclient_zel) << "APRSISClient Read:" << line;
    if (line.startsWith(QLatin1Char('#')))
        return;
    QRegularExpressionMatch const m = incomingPattern().match(line);
    if (!m.hasMatch()) {
        qCDebug(aprsisclient_zel) << "APRSISClient: No Regex Match for:" << line;
        return;
    }
    QString const from = m.captured(1);
    QString const to = m.captured(2).trimmed();
    QString message = m.captured(3);
    QString const id = extractMessageId(message);
    qCDebug(aprsisclient_zel) << "APRSISClient Parsed Message:"
                              << "From:" << from << "To:" << to << "Msg:" << message << "Id:" << id;
    qDebug() << "DEBUG: APRS Parsed Message" << from << to << message << "Id:" << id;
    emit messageReceived(from, to, message, id);
}

void APRSISClient::onSocketDisconnected()
{
    qCDebug(aprsisclient_zel) << "APRSISClient Disconnected";
    loggedIn = false;
    lineBuffer.clear();
    discardingLine = false;
    if (incomingRelayEnabled) {
        QTimer::singleShot(reconnectMs, Qt::CoarseTimer, this, [this] {
            if (incomingRelayEnabled && state() != ConnectedState)
                processQueue(false);
        });
    }
}

void APRSISClient::onSocketError(QAbstractSocket::SocketError)
{
    qCDebug(aprsisclient_zel) << "APRSISClient Error:" << errorString();
}
