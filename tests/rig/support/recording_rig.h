// A rig back end for tests of the state machine and the polling layer: every hook call is
// recorded (with the signals emitted, in one list), the "rig" is a simple simulated radio, and
// any hook can be made to throw.
#pragma once

#include "PollingTransceiver.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace rigtest {
// What the simulated radio is doing.
struct SimulatedRig
{
    Radio::Frequency rx{14074000};
    Radio::Frequency tx{0};
    Transceiver::MODE mode{Transceiver::USB};
    bool split{false};
    bool ptt{false};
    bool obey{true};          // false: commands are recorded but the radio does not change
    Radio::Frequency step{1}; // tuning step: the radio (and what a command records) rounds down to it
};

// What an armed hook throws: rig_error a TransceiverBase::error with the chosen text, empty_text a
// std::runtime_error without text, integer a plain int, which a handler for std::exception does
// not catch.
enum class Throw { nothing, rig_error, empty_text, integer };

struct Update
{
    Transceiver::TransceiverState state;
    unsigned sequence_number;
};

// Hooks call record() before they touch the simulated radio or report through the update_
// functions, so a hook made to throw is logged but changes nothing. Base is either the plain state
// machine or a polling layer on top of it; do_sync() and do_pre_update() behave differently for
// the two.
template <typename Base>
class RecordingRig : public Base
{
public:
    using Frequency = Radio::Frequency;
    using MODE = Transceiver::MODE;
    using Base::set_connection;

    template <typename... Args>
    explicit RecordingRig(Args &&...args) : Base{std::forward<Args>(args)...}
    {
        timer.start();
        // Without a context object the lambda runs directly inside the emit, so signals land in
        // calls in their true order among the hooks.
        QObject::connect(this, &Transceiver::update, [this](Transceiver::TransceiverState const &s, unsigned n) {
            updates << Update{s, n};
            calls << QString{"update #%1"}.arg(n);
        });
        QObject::connect(this, &Transceiver::failure, [this](QString const &reason) {
            failures << reason;
            calls << "failure " + reason;
        });
        QObject::connect(this, &Transceiver::resolution, [this](int r) { calls << QString{"resolution %1"}.arg(r); });
        QObject::connect(this, &Transceiver::finished, [this] { calls << "finished"; });
    }

    // Makes the named hook throw (once or every time).
    void fail_in(QString const &hook, Throw kind = Throw::rig_error, QString text = "rig broke")
    {
        // Matched as a prefix of the logged text, so "do_ptt" catches both "do_ptt 0" and "do_ptt
        // 1", and "do_post" every do_post_ hook. It stays armed, also across clear(), until the
        // next fail_in().
        throw_hook = hook;
        throw_kind = kind;
        throw_text = text;
    }

    // Milliseconds since construction at which the named call was first recorded (-1: never).
    qint64 time_of(QString const &call) const
    {
        // Needs the whole logged text, arguments included, such as "do_ptt 1".
        auto const i = calls.indexOf(call);
        return i < 0 ? -1 : times.value(i, -1);
    }

    // Leaves out the signal entries, "poll" and do_pre_update, so that a test can compare just the
    // commands that reached the back end.
    QStringList hook_calls() const
    {
        QStringList result;
        for (auto const &c : calls)
            if ((c.startsWith("do_") && c != "do_pre_update") || c.startsWith("hamlib_"))
                result << c;
        return result;
    }

    void clear()
    {
        // calls and times share their index and must be emptied together. The timer runs on, so
        // later times still count from construction.
        calls.clear();
        times.clear();
        updates.clear();
        failures.clear();
    }

    // The state held by the base class, which can differ from rig, the simulated radio, for
    // instance when obey is false.
    Transceiver::TransceiverState const &actual() const { return Base::state(); }

    SimulatedRig rig;
    QStringList calls;
    QList<qint64> times;
    QList<Update> updates;
    QStringList failures;
    // Returned by do_start().
    int resolution_code{0};
    bool pre_update_answer{true}; // for the plain state machine: what do_pre_update says

protected:
    void record(QString const &call)
    {
        calls << call;
        // Signal entries are added to calls without a time, so the gap is filled with -1 first.
        // With "do_start", "update #1", "do_ptt 1" in calls and one time stored, one -1 is added
        // and the new time lands at index 2.
        while (times.size() < calls.size() - 1)
            times << -1;
        times << timer.elapsed();
        // Comes after the logging, so the failing call itself is in the list.
        if (!throw_hook.isEmpty() && call.startsWith(throw_hook)) {
            switch (throw_kind) {
            case Throw::rig_error:
                throw TransceiverBase::error{throw_text};
            case Throw::empty_text:
                throw std::runtime_error{""};
            case Throw::integer:
                throw 42;
            case Throw::nothing:
                break;
            }
        }
    }

    static QString mode_name(MODE m) { return enum_to_qstring(m); }

    int do_start() override
    {
        record("do_start");
        // Whatever a test puts into rig before starting becomes the state first reported.
        this->update_rx_frequency(rig.rx);
        this->update_other_frequency(rig.tx);
        this->update_mode(rig.mode);
        this->update_split(rig.split);
        this->update_PTT(rig.ptt);
        return resolution_code;
    }
    void do_post_start() override
    {
        record("do_post_start");
        Base::do_post_start();
    }
    void do_stop() override { record("do_stop"); }
    void do_post_stop() override
    {
        record("do_post_stop");
        Base::do_post_stop();
    }

    void do_frequency(Frequency f, MODE m, bool no_ignore) override
    {
        record(QString{"do_frequency %1 %2 %3"}.arg(f).arg(mode_name(m)).arg(no_ignore));
        // Integer division drops what is below a step: with step 100, 14074050 becomes 14074000.
        // The log entry above keeps the frequency as asked.
        f = f / rig.step * rig.step;
        if (rig.obey) {
            rig.rx = f;
            if (Transceiver::UNK != m)
                rig.mode = m;
        }
        // Reported even when the radio did not obey, so the base is told of the commanded value
        // while rig keeps the old one; a later poll reads rig again.
        this->update_rx_frequency(f);
        if (Transceiver::UNK != m)
            this->update_mode(m);
    }
    void do_post_frequency(Frequency f, MODE m) override
    {
        record(QString{"do_post_frequency %1 %2"}.arg(f).arg(mode_name(m)));
        Base::do_post_frequency(f, m);
    }
    void hamlib_bug_bandaid(Transceiver::TransceiverState const &) override { record("hamlib_bug_bandaid"); }

    void do_tx_frequency(Frequency f, MODE m, bool no_ignore) override
    {
        record(QString{"do_tx_frequency %1 %2 %3"}.arg(f).arg(mode_name(m)).arg(no_ignore));
        if (rig.obey) {
            rig.tx = f;
            // The frequency converts to bool: 14076000 turns split on, 0 turns it off.
            rig.split = f;
        }
        this->update_other_frequency(f);
        this->update_split(f);
    }
    void do_post_tx_frequency(Frequency f, MODE m) override
    {
        record(QString{"do_post_tx_frequency %1 %2"}.arg(f).arg(mode_name(m)));
        Base::do_post_tx_frequency(f, m);
    }

    void do_mode(MODE m) override
    {
        record("do_mode " + mode_name(m));
        this->update_mode(m);
    }
    void do_post_mode(MODE m) override
    {
        record("do_post_mode " + mode_name(m));
        Base::do_post_mode(m);
    }

    void do_ptt(bool on) override
    {
        record(QString{"do_ptt %1"}.arg(on));
        if (rig.obey)
            rig.ptt = on;
        this->update_PTT(on);
    }
    void do_post_ptt(bool on) override
    {
        record(QString{"do_post_ptt %1"}.arg(on));
        Base::do_post_ptt(on);
    }

    void do_sync(bool force_signal, bool no_poll) override
    {
        // With the plain state machine a sync is only logged. With a polling base the base's own
        // sync runs, and its effect shows as "poll" entries when it polls.
        if constexpr (std::is_same_v<Base, TransceiverBase>) {
            record("do_sync");
            Q_UNUSED(force_signal);
            Q_UNUSED(no_poll);
        } else {
            Base::do_sync(force_signal, no_poll);
        }
    }

    bool do_pre_update() override
    {
        if constexpr (std::is_same_v<Base, TransceiverBase>) {
            calls << "do_pre_update";
            // Bypasses record(), so this hook cannot be made to throw. The loop gives the present
            // time to this entry and to signal entries before it that have none yet.
            while (times.size() < calls.size())
                times << timer.elapsed();
            return pre_update_answer;
        } else {
            return Base::do_pre_update();
        }
    }

private:
    QElapsedTimer timer;
    QString throw_hook;
    Throw throw_kind{Throw::nothing};
    QString throw_text;
};

using MachineRig = RecordingRig<TransceiverBase>;

// A polling rig whose poll reads the simulated radio. Polls are driven by tick () in tests
// (the timer's slot), or by the timer itself.
class PollingRig : public RecordingRig<PollingTransceiver>
{
public:
    explicit PollingRig(int poll_interval_s) : RecordingRig<PollingTransceiver>{poll_interval_s, nullptr} {}

    // One timer tick, as the poll timer would deliver it.
    void tick() { QMetaObject::invokeMethod(this, "handle_timeout", Qt::DirectConnection); }

    int polls{0};

protected:
    void poll() override
    {
        // Counted before record(), so a poll made to throw with fail_in("poll") still counts.
        ++polls;
        record("poll");
        // While the radio transmits in split, the receive frequency is not reported and the last
        // one stands; with either ptt or split off it is read as usual.
        if (!rig.ptt || !rig.split)
            update_rx_frequency(rig.rx);
        update_other_frequency(rig.tx);
        update_mode(rig.mode);
        update_split(rig.split);
        update_PTT(rig.ptt);
    }
};
} // namespace rigtest
