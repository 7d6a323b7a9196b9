#pragma once
// Which APRS messages from APRS-IS go out on the air: only to recently heard stations that are
// not block-listed, once per message id within 120 s, acknowledged back in the addressee's name.
// Lives on the GUI thread; the main window's calls arrive as callbacks.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// The three settings the relay reads on every message (the settings store implements them).
class AprsRelaySettings
{
public:
    virtual ~AprsRelaySettings() = default;
    virtual bool spot_to_aprs_relay() const = 0;
    virtual QSet<QString> spot_blacklist() const = 0;
    virtual int callsign_aging() const = 0; // minutes, 0 for no limit
};

// Splits a trailing "{id}" or "{id" (letters and digits only) off the text; returns the id, or an
// empty one with the text left as it was.
QString extractMessageId(QString &message);

class AprsInboundRelay : public QObject
{
    Q_OBJECT
public:
    struct CallActivityInfo
    {
        bool found = false;
        QDateTime lastHeard;
    };
    using CallLookup = std::function<CallActivityInfo(QString const &callsign)>;
    using Notice = std::function<void(QDateTime const &, QString const &)>;
    // False when the text could not be queued for the air.
    using Transmit = std::function<bool(QString const &)>;
    using AprsAck = std::function<void(QString const &from_call, QString const &to_call, QString const &messageId)>;

    // Without settings the relay forwards nothing; any callback may be empty.
    AprsInboundRelay(AprsRelaySettings const *settings, CallLookup callLookup, Notice notice, Transmit transmit,
                     AprsAck aprsAck, QObject *parent = nullptr);

public slots:
    void onMessageReceived(QString from, QString to, QString message, QString messageId);

private:
    AprsRelaySettings const *settings;
    CallLookup callLookup;
    Notice notice;
    Transmit transmit;
    AprsAck aprsAck;
    QHash<QString, QDateTime> recentRelays;
};
