// The rig state machine: order of hooks, sequence numbers, PTT and tuning rules, failure path.
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_rig.h"
#include "rig_request.h"

#include <QThread>

#include <gtest/gtest.h>

using rigtest::MachineRig;
using rigtest::request;
using rigtest::Throw;
using State = Transceiver::TransceiverState;

namespace {
// A rig that has been started with sequence number 1 and whose records are then cleared.
struct StartedRig : MachineRig
{
    StartedRig()
    {
        // The number 1 stays in force after the records are cleared, so a later command that fails
        // is still reported as update #1.
        start(1);
        clear();
    }
};

TEST(RigStateMachine, OfflineSetTouchesNoHook)
{
    MachineRig rig;
    // The last two arguments are PTT and online. A request that leaves the rig offline sends it no
    // command, yet it is still answered with an update under its own number.
    rig.set(request(14074000, 0, Transceiver::USB, false, false), 7);
    EXPECT_EQ((QStringList{"do_pre_update", "update #7"}), rig.calls);
    ASSERT_EQ(1, rig.updates.size());
    EXPECT_FALSE(rig.updates[0].state.online);
}

TEST(RigStateMachine, GoingOnlineBySetRunsFullSequence)
{
    MachineRig rig;
    rig.resolution_code = -2;
    // A single set closes whatever was open, starts the rig and then applies the frequency and
    // mode. Only one update follows, at the very end, so a listener does not see the state in
    // between.
    rig.set(request(7074000, 0, Transceiver::USB), 5);
    EXPECT_EQ((QStringList{"do_stop", "do_post_stop",
                           "do_pre_update", // shutdown's guard: nothing changed, no update
                           "do_start", "resolution -2", "do_post_start", "do_frequency 7074000 USB 0",
                           "do_post_frequency 7074000 USB", "do_pre_update", "update #5"}),
              rig.calls);
    ASSERT_EQ(1, rig.updates.size());
    EXPECT_TRUE(rig.updates[0].state.online);
    EXPECT_EQ(7074000u, rig.updates[0].state.rx_frequency);
    EXPECT_EQ(Transceiver::USB, rig.updates[0].state.mode);
}

TEST(RigStateMachine, StartReportsWithItsNumber)
{
    MachineRig rig;
    rig.resolution_code = 3;
    rig.start(11);
    // Even a rig that was never started goes through the stop hooks first. That shutdown changes
    // nothing, so the first do_pre_update is not followed by an update.
    EXPECT_EQ((QStringList{"do_stop", "do_post_stop", "do_pre_update", "do_start", "resolution 3", "do_post_start",
                           "do_pre_update", "update #11"}),
              rig.calls);
    EXPECT_TRUE(rig.actual().online);
    EXPECT_EQ(14074000u, rig.updates.last().state.rx_frequency);

    // a second start shuts the rig down first, releasing PTT before closing
    rig.clear();
    rig.start(12);
    // The shutdown half still reports under the old number 11; the number 12 appears only once the
    // rig is running again.
    EXPECT_EQ((QStringList{"do_ptt 0", "do_post_ptt 0", "do_stop", "do_post_stop", "do_pre_update", "update #11",
                           "do_start", "resolution 3", "do_post_start", "do_pre_update", "update #12"}),
              rig.calls);
}

TEST(RigStateMachine, IdenticalRequestSendsNothing)
{
    StartedRig rig;
    rig.set(request(7074000, 7076000, Transceiver::USB), 2);
    rig.clear();
    // UNK asks for no particular mode, so it does not count as a change from USB. The request is
    // still answered with an update under number 3.
    rig.set(request(7074000, 7076000, Transceiver::UNK), 3);
    EXPECT_TRUE(rig.hook_calls().isEmpty()) << rig.calls.join(", ").toStdString();
    ASSERT_EQ(1, rig.updates.size());
    EXPECT_EQ(3u, rig.updates[0].sequence_number);
}

TEST(RigStateMachine, TransmitOffsetsLeaveTransmitSideAlone)
{
    struct Case
    {
        Radio::Frequency tx;
        bool applied;
    };
    // Small values are offsets and not frequencies. The type is unsigned, so a negative offset
    // arrives as a huge number: -10002 is 18446744073709541614. The limits are not symmetric:
    // 10000 and -10001 are still offsets, while 10001 and -10002 are sent to the rig.
    Case const cases[]{
        {1500, false},
        {10000, false},
        {10001, true},
        {static_cast<Radio::Frequency>(-10001), false},
        {static_cast<Radio::Frequency>(-10002), true},
        {14076000, true},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.tx);
        // A new rig for each case, so a transmit frequency set earlier cannot make the next one
        // look unchanged.
        StartedRig rig;
        rig.set(request(14074000, c.tx), 2);
        EXPECT_EQ(c.applied, rig.calls.contains(QString{"do_tx_frequency %1 UNK 0"}.arg(c.tx)))
            << rig.calls.join(", ").toStdString();
        // This call goes with the transmit tuning: it is made when the frequency is sent and left
        // out when it is not.
        EXPECT_EQ(c.applied, rig.calls.contains("hamlib_bug_bandaid"));
    }
}

TEST(RigStateMachine, KeyingTunesFirstAndKeysLast)
{
    StartedRig rig;
    rig.set(request(14074000, 14076000), 2);
    rig.clear();
    rig.set(request(14074000, 14076000, Transceiver::UNK, true), 3);
    // the unchanged transmit frequency is sent again, with no_ignore, before keying
    EXPECT_EQ((QStringList{"hamlib_bug_bandaid", "do_tx_frequency 14076000 UNK 1", "do_post_tx_frequency 14076000 UNK",
                           "do_ptt 1", "do_post_ptt 1"}),
              rig.hook_calls());
    ASSERT_EQ(1, rig.updates.size());
    EXPECT_TRUE(rig.updates[0].state.ptt);
    // A transmit frequency in the request is enough to have split reported as on.
    EXPECT_EQ(State::on, rig.updates[0].state.split);
    // 100 ms pass between keying and the update
    EXPECT_GE(rig.time_of("do_pre_update") - rig.time_of("do_post_ptt 1"), 95);
}

TEST(RigStateMachine, ReleasingRetunesAfterPause)
{
    StartedRig rig;
    rig.set(request(14074000, 0, Transceiver::UNK, true), 2);
    rig.clear();
    rig.set(request(14074000), 3);
    // PTT is released first, and the receive frequency follows after the pause. It has not
    // changed, so it goes out only because of the final 1, which is no_ignore.
    EXPECT_EQ(
        (QStringList{"do_ptt 0", "do_post_ptt 0", "do_frequency 14074000 UNK 1", "do_post_frequency 14074000 UNK"}),
        rig.hook_calls());
    EXPECT_GE(rig.time_of("do_frequency 14074000 UNK 1") - rig.time_of("do_post_ptt 0"), 95);
}

TEST(RigStateMachine, ZeroReceiveFrequencyIsNeverSent)
{
    StartedRig rig;
    rig.set(request(0, 0, Transceiver::UNK, true), 2);
    rig.clear();
    // Releasing PTT would normally send the receive frequency again. Zero means there is none to
    // send, and the new mode USB, which travels with the frequency, is not sent either.
    rig.set(request(0, 0, Transceiver::USB, false), 3);
    EXPECT_EQ((QStringList{"do_ptt 0", "do_post_ptt 0"}), rig.hook_calls());
}

TEST(RigStateMachine, ModeChangeAloneRetunesBothSides)
{
    StartedRig rig;
    rig.set(request(14074000, 14076000, Transceiver::USB), 2);
    rig.clear();
    rig.set(request(14074000, 14076000, Transceiver::DIG_U), 3);
    // The frequency is the same as before; the changed mode alone makes the receive side send it.
    // The final 0 shows that no_ignore is not needed for that.
    EXPECT_EQ((QStringList{"do_frequency 14074000 DIG_U 0", "do_post_frequency 14074000 DIG_U"}), rig.hook_calls());
    // the transmit side compares with the mode just recorded by the receive side: equal, so not sent
}

TEST(RigStateMachine, FailingHookTakesRigOffline)
{
    struct Case
    {
        Throw kind;
        QString text;
        QString reason;
    };
    Case const cases[]{
        {Throw::rig_error, "PTT line stuck", "PTT line stuck"},
        {Throw::integer, "", "Unexpected rig error"},
        {Throw::empty_text, "", "Unexpected rig error"}, // no text is still an error
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        StartedRig rig;
        // The failure is tied to the recorded text of the call, so only keying fails and a later
        // "do_ptt 0" does not.
        rig.fail_in("do_ptt 1", c.kind, c.text);
        rig.set(request(14074000, 0, Transceiver::UNK, true), 2);
        // the update of the failing command carries the previous number, then the failure
        auto const update = rig.calls.indexOf("update #1");
        auto const failure = rig.calls.indexOf("failure " + c.reason);
        // indexOf gives -1 for a missing entry. With update known to be at least 0, the next check
        // also proves that the failure was recorded, which mid(failure) below relies on.
        ASSERT_GE(update, 0) << rig.calls.join(", ").toStdString();
        EXPECT_GT(failure, update);
        EXPECT_EQ(1, rig.failures.size());
        EXPECT_FALSE(rig.actual().online);
        // Looks only at the calls from the failure onwards: the rig is closed after the failure is
        // reported.
        EXPECT_TRUE(rig.calls.mid(failure).contains("do_stop"));
        EXPECT_FALSE(rig.updates.last().state.online);
    }
}

TEST(RigStateMachine, FailingStartReportsAndStaysOffline)
{
    MachineRig rig;
    // The first start succeeds and sets the number to 1. The failed second start must not put its
    // number 2 on an update, which the loop below checks.
    rig.start(1);
    rig.fail_in("do_start", Throw::rig_error, "no such port");
    rig.clear();
    rig.start(2);
    // The test for an empty list keeps failures[0] from reading past the end and turns a missing
    // report into a plain mismatch.
    EXPECT_EQ("failure no such port", rig.failures.isEmpty() ? "" : "failure " + rig.failures[0]);
    ASSERT_FALSE(rig.updates.isEmpty());
    for (auto const &u : rig.updates)
        EXPECT_EQ(1u, u.sequence_number);
    EXPECT_FALSE(rig.actual().online);
    EXPECT_FALSE(rig.updates.last().state.online);
}

// A failure is reported with what the rig is reached through, when the rig names it.
TEST(RigStateMachine, FailureNamesTheConnection)
{
    struct Case
    {
        QString connection;
        QString text;
        QString reason;
    };
    // An empty connection adds nothing to the text. Otherwise it follows in brackets, and a line
    // break at the end of the text is removed first.
    Case const cases[]{
        {"", "no such port", "no such port"},
        {"rig at /dev/ttyS0", "no such port", "no such port (rig at /dev/ttyS0)"},
        {"rig at 127.0.0.1:52002", "reply failed\n", "reply failed (rig at 127.0.0.1:52002)"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        MachineRig rig;
        rig.set_connection(c.connection);
        rig.fail_in("do_start", Throw::rig_error, c.text);
        rig.start(1);
        // Comparing the whole list also proves that the failure is reported just once.
        EXPECT_EQ(QStringList{c.reason}, rig.failures);
    }
}

TEST(RigStateMachine, FailingCloseStillLeavesRigOffline)
{
    StartedRig rig;
    rig.fail_in("do_stop", Throw::rig_error, "port vanished");
    rig.stop();
    // A close that fails is reported as a failure and not as finished, but the rig still counts as
    // offline.
    EXPECT_FALSE(rig.calls.contains("finished"));
    EXPECT_EQ(QStringList{"port vanished"}, rig.failures);
    EXPECT_FALSE(rig.actual().online);
}

TEST(RigStateMachine, StopNeverStarted)
{
    MachineRig rig;
    rig.stop();
    // The stop hooks run although nothing was open. The state does not change, so there is no
    // update, but finished is still sent.
    EXPECT_EQ((QStringList{"do_stop", "do_post_stop", "do_pre_update", "finished"}), rig.calls);
}

TEST(RigStateMachine, ShutdownReleasesPttAndSplit)
{
    StartedRig rig;
    rig.set(request(14074000, 14076000, Transceiver::UNK, true), 2);
    rig.clear();
    // The request still asks for PTT, but going offline wins. PTT is released first, then a
    // transmit frequency of 0 with no_ignore ends split, and only then is the connection closed.
    rig.set(request(14074000, 14076000, Transceiver::UNK, true, false), 3);
    EXPECT_EQ((QStringList{"do_ptt 0", "do_post_ptt 0", "do_tx_frequency 0 UNK 1", "do_post_tx_frequency 0 UNK",
                           "do_stop", "do_post_stop"}),
              rig.hook_calls());
    ASSERT_FALSE(rig.updates.isEmpty());
    EXPECT_EQ(3u, rig.updates.last().sequence_number);
    EXPECT_FALSE(rig.updates.last().state.online);
}

TEST(RigStateMachine, HeldBackUpdatesOnlyInShutdown)
{
    StartedRig rig;
    // With this answer do_pre_update holds back the update of a shutdown. It stays false to the
    // end of the test, yet the set and the start below still send theirs.
    rig.pre_update_answer = false;
    rig.stop();
    EXPECT_TRUE(rig.updates.isEmpty());
    EXPECT_TRUE(rig.calls.contains("finished"));
    rig.set(request(14074000, 0, Transceiver::UNK, false, false), 4);
    ASSERT_EQ(1, rig.updates.size());
    rig.start(5);
    // The start also passes through a shutdown, so exactly one more update shows that only the
    // start itself reported.
    ASSERT_EQ(2, rig.updates.size());
    EXPECT_EQ(5u, rig.updates.last().sequence_number);
}

TEST(RigStateMachine, QueuedCommandsOnRigThread)
{
    QThread thread;
    auto *rig = new MachineRig;
    rig->moveToThread(&thread);
    // The rig is deleted in its own thread when that thread ends, so the test must not delete it.
    QObject::connect(&thread, &QThread::finished, rig, &QObject::deleteLater);
    thread.start();

    QList<rigtest::Update> seen;
    QObject receiver;
    // The receiver lives in the test's thread, so the signal is queued to it and the list is
    // touched by that thread alone. The receiver is declared after the list and thus destroyed
    // first, which ends the connection before the list goes.
    QObject::connect(rig, &Transceiver::update, &receiver, [&](State const &s, unsigned n) {
        seen << rigtest::Update{s, n};
    });
    // Both commands are posted as events to the rig's thread, which handles them in the order they
    // were posted: start, then set.
    QMetaObject::invokeMethod(rig, "start", Qt::QueuedConnection, Q_ARG(unsigned, 1));
    QMetaObject::invokeMethod(rig, "set", Qt::QueuedConnection,
                              Q_ARG(Transceiver::TransceiverState, request(3573000, 0, Transceiver::DIG_U)),
                              Q_ARG(unsigned, 2));
    ASSERT_TRUE(qvtest::waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(1u, seen[0].sequence_number);
    EXPECT_EQ(2u, seen[1].sequence_number);
    EXPECT_EQ(3573000u, seen[1].state.rx_frequency);
    EXPECT_EQ(Transceiver::DIG_U, seen[1].state.mode);
    thread.quit();
    // The thread must have ended before its QThread object goes out of scope.
    thread.wait();
}
} // namespace
