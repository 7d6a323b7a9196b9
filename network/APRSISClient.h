#pragma once
// APRS-IS client: queues position reports of heard stations, texts sent on a station's behalf and
// acknowledgements, sends them at most once a minute over one TCP connection, and with the
// incoming relay on stays logged in with a message filter and reports the messages it reads.
// Lives on the network thread; every request arrives as a queued signal.
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#ifndef QV_APRSIS_DEFAULT_HOST
#define QV_APRSIS_DEFAULT_HOST "rotate.aprs2.net"
#endif
#ifndef QV_APRSIS_DEFAULT_PORT
#define QV_APRSIS_DEFAULT_PORT 14580
#endif

Q_DECLARE_LOGGING_CATEGORY(aprsisclient_zel)

// Every match of the pattern from position 0, each as its captured texts (whole match first).
QList<QStringList> findall(QRegularExpression const &pattern, QString const &text);

class APRSISClient : public QTcpSocket
{
    Q_OBJECT
public:
    // Frames older than this at send time are dropped, connected or not.
    static constexpr int frameLifetimeSecs = 300;
    // At most this many frames wait; the oldest goes first.
    static constexpr int maxQueuedFrames = 1000;
    // Longest incoming line (APRS-IS's own packet limit), without its line end.
    static constexpr int maxLineBytes = 512;

    APRSISClient(QString host, quint16 port, QObject *parent = nullptr);
    ~APRSISClient() override;

    // The published APRS-IS passcode of a callsign's base (text before "-"): 15 bits.
    static quint32 hashCallsign(QString callsign);
    // "user CALL pass CODE ver QuorvexMax FILTER\n"; the code is computed from the callsign.
    static QString loginFrame(QString callsign, QString filter);
    // South-west corner of a locator: (latitude, longitude) in degrees. Slots that no pair fills
    // count 0.
    static QPair<float, float> grid2deg(QString grid);
    // APRS latitude ("4225.00N") and longitude ("07125.00W") texts of a locator.
    static QPair<QString, QString> grid2aprs(QString grid);
    // A Maidenhead locator of 2, 4, 6 or 8 characters: first pair A to R, then digit and letter
    // pairs in turn (A to X).
    static bool isWellFormedGrid(QString const &grid);
    static QString stripSSID(QString callsign);
    // "N0CALL/7" with base "N0CALL" gives "N0CALL-7"; "N0CALL/P" gives "N0CALL".
    static QString replaceCallsignSuffixWithSSID(QString callsign, QString base);
    // The APRS form of a callsign, as every callsign is handed to this client: the base callsign,
    // with "-" and the digits of a "/digits" part as its SSID ("VE3/K1ABC/7" gives "K1ABC-7").
    static QString aprsCallsign(QString const &callsign);

    void enqueueRaw(QString frame);
    bool isPasscodeValid() const;

    // Frames waiting, oldest first.
    QStringList queuedFrames() const;
    bool isLoggedIn() const { return loggedIn; }

    // Test seams: the 60-s report timer and 5-s reconnect delay, and the throttle's random source
    // (the process's global generator by default).
    void setTimingForTesting(int reportMs, int reconnectMs);
    void setRandomSourceForTesting(std::function<quint32()> source);
    // The intake of bytes from the server (the socket's, or a fuzz test's): split into lines,
    // overlong lines dropped, each message line parsed and emitted as messageReceived.
    void takeReceived(QByteArray const &bytes);

signals:
    void messageReceived(QString from, QString to, QString message, QString messageId);

public slots:
    void setLocalStation(QString mycall, QString passcode);
    void setServer(QString host, quint16 port);
    void setPaused(bool paused);
    void setSkipPercent(float skipPercent);
    void setIncomingRelayEnabled(bool enabled);
    void enqueueSpot(QString by_call, QString from_call, QString grid, QString comment);
    void enqueueThirdParty(QString by_call, QString from_call, QString text);
    void enqueueMessageAck(QString from_call, QString to_call, QString messageId);
    void sendReports();

private slots:
    void onSocketConnected();
    void onSocketReadyRead();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError);

private:
    void processQueue(bool disconnect);
    void dropStaleFrames();
    void handleLine(QByteArray const &raw);

    QString localCall;
    QString localPasscode;
    QList<QPair<QString, QDateTime>> frameQueue;
    QString host;
    quint16 port = 0;
    QTimer reportTimer;
    bool paused = false;
    bool incomingRelayEnabled = false;
    bool loggedIn = false;
    float skipPercent = 0.f;

    int reconnectMs = 5000;
    std::function<quint32()> random;
    QByteArray lineBuffer;
    bool discardingLine = false;
    bool overflowWarned = false;
};
