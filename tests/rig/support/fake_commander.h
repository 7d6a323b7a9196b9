// A loopback stand-in for the Commander rig-control program: parses the length-tagged command
// frames, keeps a small rig state (frequencies, split, mode, TX) and answers the five reading
// commands in its own reply form ("<CmdFreq:10>14,074.000").
#pragma once

#include "fake_tcp_server.h"

#include <functional>
#include <optional>

namespace qvtest {

class FakeCommander : public FakeTcpServer
{
public:
    FakeCommander();
    ~FakeCommander() override;

    struct State
    {
        quint64 rx_frequency = 14074000;
        quint64 tx_frequency = 14076000;
        bool split = false;
        QString mode = QStringLiteral("USB");
        bool tx = false; // what the status command reports
        bool tx_commanded = false;
    };

    enum class Rounding { truncate, nearest };

    struct Knobs
    {
        quint64 tuning_step = 1; // the rig's tuning step in Hz
        Rounding rounding = Rounding::truncate;
        int tx_follow_after = 0; // status replies still giving the old TX state; -1: never follows
        int reply_pieces = 1;    // each reply in this many writes
        int piece_gap_ms = 30;
        int reply_delay_ms = 0;           // before each reply
        int silent_replies = 0;           // reading commands left unanswered; -1: all
        bool close_on_read = false;       // drop the connection instead of answering
        QByteArray unsolicited_after_set; // sent after each command that has no reply
        // Replaces the reply to a reading command (name without brackets, e.g. "CmdGetFreq");
        // nullopt keeps the normal reply; an empty array sends nothing.
        std::function<std::optional<QByteArray>(QString const &name)> reply_override;
    };

    State state() const;
    void set_state(State const &);
    void set_knobs(Knobs const &);
    Knobs knobs() const;
    int status_requests() const;

    // English-style kHz text, as the rig program writes it: 14,074.000.
    static QString khz_text(quint64 hz);
    // "<Tag:N>value"
    static QByteArray reply(QString const &tag, QString const &value);

protected:
    void consume(QTcpSocket *socket, QByteArray &buffer) override;

private:
    void handle(QTcpSocket *socket, QString const &frame, QString const &name, QString const &params);
    quint64 tune(quint64 hz) const;

    State state_;
    Knobs knobs_;
    int follow_countdown = 0;
    int status_requests_ = 0;
};

} // namespace qvtest
