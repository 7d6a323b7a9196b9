// The polling layer: settle rule after commands, change reports between commands, poll failures.
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_rig.h"
#include "rig_request.h"

#include <gtest/gtest.h>

using rigtest::PollingRig;
using rigtest::request;
using rigtest::Throw;

namespace {
// Started with number 1 and settled: the first start arms the settle counter, and a state
// that differs from the (default) expectation is reported at the third poll.
struct SettledRig : PollingRig
{
    SettledRig() : PollingRig{0}
    {
        start(1);
        tick();
        tick();
        EXPECT_EQ(1, updates.size());
        tick();
        EXPECT_EQ(2, updates.size());
        clear();
    }
};

TEST(PollingRig, UnchangedRigReportsNothing)
{
    SettledRig rig;
    for (int i = 0; i < 5; ++i)
        rig.tick();
    EXPECT_EQ(5, rig.polls - 3);
    EXPECT_TRUE(rig.updates.isEmpty());
}

TEST(PollingRig, ChangeBetweenCommandsIsReportedOnce)
{
    SettledRig rig;
    rig.rig.rx = 7074000; // the operator turned the dial
    rig.tick();
    rig.tick();
    ASSERT_EQ(1, rig.updates.size());
    EXPECT_EQ(7074000u, rig.updates[0].state.rx_frequency);
    EXPECT_EQ(1u, rig.updates[0].sequence_number);
}

TEST(PollingRig, ConfirmedAtFirstPoll)
{
    SettledRig rig;
    rig.set(request(7074000), 2);
    rig.tick();
    rig.tick();
    rig.tick();
    ASSERT_EQ(2, rig.updates.size());
    EXPECT_EQ(2u, rig.updates[0].sequence_number);
    EXPECT_EQ(2u, rig.updates[1].sequence_number);
    EXPECT_EQ(7074000u, rig.updates[1].state.rx_frequency);
    // the second update came from the first poll after the command
    EXPECT_LT(rig.calls.indexOf("poll"), rig.calls.lastIndexOf("update #2"));
    EXPECT_EQ(1, rig.calls.mid(0, rig.calls.lastIndexOf("update #2")).count("poll"));
}

TEST(PollingRig, NeverReachedReportedAtThirdPoll)
{
    SettledRig rig;
    rig.rig.obey = false; // the rig ignores the command
    rig.set(request(7074000), 2);
    ASSERT_EQ(1, rig.updates.size());
    rig.tick();
    rig.tick();
    EXPECT_EQ(1, rig.updates.size());
    rig.tick();
    ASSERT_EQ(2, rig.updates.size());
    EXPECT_EQ(14074000u, rig.updates[1].state.rx_frequency); // what the rig reads
    rig.tick();
    EXPECT_EQ(2, rig.updates.size());
}

TEST(PollingRig, KnownTransmitFrequencyDoesNotArmSettling)
{
    SettledRig rig;
    rig.set(request(14074000, 14076000, Transceiver::USB), 2);
    rig.tick(); // confirmed: settled again
    rig.clear();
    // same transmit frequency with another mode: no new expectation, so no settle report
    rig.set(request(0, 14076000, Transceiver::DIG_U), 3);
    ASSERT_TRUE(rig.calls.contains("do_post_tx_frequency 14076000 DIG_U")) << rig.calls.join(", ").toStdString();
    rig.clear();
    rig.tick();
    EXPECT_TRUE(rig.updates.isEmpty());

    // a new transmit frequency does arm it: the confirming poll reports
    rig.set(request(0, 14077000), 4);
    rig.clear();
    rig.tick();
    EXPECT_EQ(1, rig.updates.size());
}

TEST(PollingRig, NoIntervalNeverPollsAndHoldsUnconfirmedUpdates)
{
    PollingRig rig{0};
    rig.rig.step = 10;
    rig.start(1);
    rig.set(request(14074005), 2); // the rig tunes 14074000: never what was asked
    ASSERT_EQ(2, rig.updates.size());
    qvtest::runFor(1500); // longer than the shortest poll interval
    EXPECT_EQ(0, rig.polls);
    rig.stop();
    // the shutdown's update is held back while the command is unconfirmed
    EXPECT_EQ(2, rig.updates.size());
    EXPECT_TRUE(rig.calls.contains("finished"));
}

TEST(PollingRig, FailingPollTakesRigOffline)
{
    struct Case
    {
        Throw kind;
        QString text;
        QString reason;
    };
    Case const cases[]{
        {Throw::rig_error, "lost the rig", "lost the rig"},
        {Throw::integer, "", "Unexpected rig error"},
        {Throw::empty_text, "", "Unexpected rig error"},
    };
    for (auto const &c : cases) {
        SettledRig rig;
        rig.rig.rx = 3573000;
        rig.fail_in("poll", c.kind, c.text);
        rig.tick();
        EXPECT_EQ(QStringList{c.reason}, rig.failures);
        EXPECT_FALSE(rig.actual().online);
        EXPECT_TRUE(rig.calls.contains("do_stop"));
    }
}

TEST(PollingRig, TimerPollsUntilFailure)
{
    PollingRig rig{1};
    rig.start(1);
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.polls >= 2; }));
    rig.fail_in("poll", Throw::rig_error, "serial port gone");
    ASSERT_TRUE(qvtest::waitFor([&] { return !rig.failures.isEmpty(); }));
    EXPECT_EQ("serial port gone", rig.failures[0]);
    EXPECT_FALSE(rig.actual().online);
    auto const polls = rig.polls;
    qvtest::runFor(1500);
    EXPECT_EQ(polls, rig.polls); // the timer stopped with the rig
}

TEST(PollingRig, TimerStopsWithRig)
{
    PollingRig rig{1};
    rig.start(1);
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.polls >= 1; }));
    rig.stop();
    auto const polls = rig.polls;
    qvtest::runFor(1500);
    EXPECT_EQ(polls, rig.polls);
    // a restart of the same object polls again
    rig.start(2);
    EXPECT_TRUE(qvtest::waitFor([&] { return rig.polls > polls; }));
}
} // namespace
