// The real main window as a station that hears directed commands: records are pushed into
// rxCommandQueue and handled by one pass, automatic messages are served from the prioritised
// queue into the compose box, and the inbox file is read back with the sqlite3 program.
#pragma once
#include "Inbox.h"
#include "TransmitTextEdit.h"
#include "sqlite_cli.h"
#include "transmit_station.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>

namespace cmdtest {

using CommandDetail = UI_Constructor::CommandDetail;

// A received command from `from` to `to`: heard at 14.078 MHz, offset 1200 Hz, -5 dB, one frame.
inline CommandDetail command(QString const &from, QString const &to, QString const &cmd, QString const &text = {})
{
    CommandDetail d;
    d.from = from;
    d.to = to;
    d.cmd = cmd;
    d.text = text;
    d.dial = 14078000;
    d.offset = 1200;
    d.snr = -5;
    d.bits = 3;
    d.tdrift = 0.25f;
    d.submode = Varicode::Normal;
    d.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
    return d;
}

// The station answers for K1ABC (the fixture's callsign) in the given submode; settings keys are
// "Configuration/..." keys of the settings file.
class CommandStation : public txtest::TransmitStation
{
public:
    explicit CommandStation(QVariantMap const &keys = {}, int submode = Varicode::Normal)
        : TransmitStation(keys, submode)
    {
        clock = at(0, 2.0);
        hbMode = window->findChild<QAction *>(QStringLiteral("actionModeZELHB"));
        hbAcks = window->findChild<QAction *>(QStringLiteral("actionHeartbeatAcknowledgements"));
        autoreply->setChecked(false); // each test switches it on where it needs it
    }

    // One record through one pass of the handler.
    void receive(CommandDetail const &d)
    {
        window->m_rxCommandQueue.append(d);
        window->processCommandActivity();
    }

    // The texts waiting in the prioritised queue, highest first (the queue is left as it was).
    QStringList queued() const
    {
        QStringList out;
        auto copy = window->m_txQueue;
        while (!copy.isEmpty())
            out << copy.dequeue().messageText;
        return out;
    }

    // The queue serves its first message into the compose box (sending it when its rule says).
    void serve() { window->processTxQueue(); }

    QString inboxPath() const { return window->inboxPath(); }
    QString sql(QByteArray const &query) const { return qvtest::sqlite3Query(inboxPath(), query); }
    // One stored message as "type|FROM|TO|TEXT|PATH" for each row, in id order.
    QString rows() const
    {
        if (!QFileInfo::exists(inboxPath()))
            return {};
        return sql("SELECT json_extract(blob,'$.type'), json_extract(blob,'$.params.FROM'), "
                   "json_extract(blob,'$.params.TO'), json_extract(blob,'$.params.TEXT'), "
                   "json_extract(blob,'$.params.PATH') FROM inbox_v1 ORDER BY id;");
    }
    // Stores a message the way an operator or a client does; returns its id.
    int hold(QString const &type, QString const &from, QString const &to, QString const &text)
    {
        CommandDetail d = command(from, to, QStringLiteral(" MSG TO:"), text);
        return window->addCommandToStorage(type, d);
    }

    // Sends what is being sent frame by frame, the rig confirming each frame at its opening edge,
    // until the message ends or `stopAfter` frames went out. Returns the number of frames sent.
    int runFrames(int stopAfter = 20)
    {
        int frames = 0;
        int period = int((clock - txtest::kMinute) / periodMs()) + 1;
        while (window->m_autoTx && frames < stopAfter) {
            runUntil(at(period, 0) - 200); // the opening edge, one lead before the boundary
            if (!window->m_pttRequested)
                break;
            if (!modulatorIdle())
                break;
            report(true);
            ++frames;
            runUntil(at(period, ZEL::Submode::txDuration(submode()) + 0.1)); // the closing edge
            qvtest::waitFor([&] { return !window->m_pttReleaseTimer.isActive(); });
            report(false);
            ++period;
        }
        return frames;
    }

    QAction *hbMode = nullptr;
    QAction *hbAcks = nullptr;
};

} // namespace cmdtest
