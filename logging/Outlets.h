#pragma once
// Handing a logged contact to the outside logging programs: the N3FJP logger's ADDDIRECT command
// over TCP (with its log check 300 ms later) and N1MM Logger's UDP datagram.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// ADIF field name to N3FJP field name; "*1" to "*8" name the slots for fields without one.
extern QMap<QString, QString> const N3FJP_ADIF_MAP;

namespace N3FJP {
// A value as it may stand between two tags: "<", ">", CR, LF and FF removed, so that received
// text cannot close an element or start a command.
QString sanitize(QString value);

// The ADDDIRECT command of one contact. band is the band table's name for the contact's dial
// frequency (empty outside every band), frequency that frequency in MHz in the system locale.
QString command(QDateTime const &dateTimeOn, QString const &call, QString const &grid, QString const &band,
                QString const &frequency, QString const &operatorCall, QString const &name, QString const &comments,
                QString const &rptSent, QString const &rptReceived, QVariantMap const &additionalFields);

// Sends commands through a sender (the logger TCP client's sendNetworkMessage) and, after each
// one that went out, the log check: "<CMD><CHECKLOG></CMD>" and then CR LF, each with the
// client's terminator, logCheckDelay later on this object's thread.
class Outlet : public QObject
{
public:
    using Sender =
        std::function<bool(QString const &host, quint16 port, QByteArray const &message, bool crlf, int msecs)>;
    static constexpr int kSendTimeoutMs = 500;
    static constexpr int kCheckTimeoutMs = 100;
    static constexpr int kLogCheckDelayMs = 300;

    explicit Outlet(Sender sender, QObject *parent = nullptr);

    // The command in the system's 8-bit encoding; true when it went out (the log check follows).
    bool send(QString const &host, quint16 port, QString const &command);

private:
    Sender sender_;
};
} // namespace N3FJP

namespace N1MM {
// The record and " <eor>".
QByteArray datagram(QByteArray const &adif);
// One datagram from a new socket to host (a literal address; a name is not looked up) and port;
// the socket's write result, -1 on failure.
qint64 send(QString const &host, quint16 port, QByteArray const &adif);
} // namespace N1MM
