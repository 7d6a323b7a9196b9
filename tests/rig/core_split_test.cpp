// Split emulation over a simplex rig.
#include "EmulateSplitTransceiver.h"
#include "qt_print.h"
#include "recording_rig.h"

#include <gtest/gtest.h>
#include <memory>

using rigtest::MachineRig;
using State = Transceiver::TransceiverState;

namespace {
// Builds a request that is always online and leaves the mode at its default, which is why the
// recorded rig calls below show UNK.
State split_request(Radio::Frequency rx, Radio::Frequency tx, bool ptt, State::Split split = State::on)
{
    State s;
    s.online = true;
    s.rx_frequency = rx;
    s.tx_frequency = tx;
    s.split = split;
    s.ptt = ptt;
    return s;
}

// The wrapper owns the rig, so the raw pointer is valid only while wrapper lives. The connections
// capture this, so an Emulated must stay where it was built. They have no receiver object and run
// directly when the signal is emitted, so the lists can be checked without an event loop.
struct Emulated
{
    Emulated()
    {
        auto owned = std::make_unique<MachineRig>();
        // Taken before the move, since owned is null afterwards.
        rig = owned.get();
        wrapper = std::make_unique<EmulateSplitTransceiver>(std::move(owned));
        QObject::connect(wrapper.get(), &Transceiver::update, [this](State const &s, unsigned n) {
            updates << rigtest::Update{s, n};
        });
        QObject::connect(wrapper.get(), &Transceiver::failure, [this](QString const &r) { failures << r; });
        QObject::connect(wrapper.get(), &Transceiver::finished, [this] { ++finished; });
        QObject::connect(wrapper.get(), &Transceiver::resolution, [this](int r) { resolutions << r; });
    }

    MachineRig *rig;
    std::unique_ptr<EmulateSplitTransceiver> wrapper;
    QList<rigtest::Update> updates;
    QStringList failures;
    QList<int> resolutions;
    int finished{0};
};

TEST(EmulateSplit, RigOnlyEverSeesSimplex)
{
    Emulated e;
    // Set before start(), which is when the wrapper passes the rig's resolution on.
    e.rig->resolution_code = 2;
    e.wrapper->start(1);
    EXPECT_EQ(QList<int>{2}, e.resolutions);
    e.rig->clear();
    e.updates.clear();

    e.wrapper->set(split_request(14075000, 14076000, false), 2);
    // The whole list is compared, so a transmit frequency or split command reaching the rig would
    // fail here.
    EXPECT_EQ((QStringList{"do_frequency 14075000 UNK 0", "do_post_frequency 14075000 UNK"}), e.rig->hook_calls());
    ASSERT_EQ(1, e.updates.size());
    EXPECT_EQ(2u, e.updates[0].sequence_number);
    EXPECT_EQ(14075000u, e.updates[0].state.rx_frequency);
    // The rig was never given this value; the report takes it from the request.
    EXPECT_EQ(14076000u, e.updates[0].state.tx_frequency);
    EXPECT_EQ(State::on, e.updates[0].state.split);

    // keyed: the rig moves to the transmit frequency, the client still sees its receive frequency
    e.rig->clear();
    e.updates.clear();
    e.wrapper->set(split_request(14075000, 14076000, true), 3);
    // The frequency change has to come before do_ptt, otherwise the rig would be keyed while still
    // on 14075000.
    EXPECT_EQ(
        (QStringList{"do_frequency 14076000 UNK 0", "do_post_frequency 14076000 UNK", "do_ptt 1", "do_post_ptt 1"}),
        e.rig->hook_calls());
    EXPECT_EQ(14076000u, e.rig->actual().rx_frequency);
    ASSERT_EQ(1, e.updates.size());
    EXPECT_EQ(14075000u, e.updates[0].state.rx_frequency);
    EXPECT_EQ(14076000u, e.updates[0].state.tx_frequency);
    EXPECT_TRUE(e.updates[0].state.ptt);

    // released: back to the receive frequency
    e.rig->clear();
    e.wrapper->set(split_request(14075000, 14076000, false), 4);
    // Looks for this one call only and says nothing about its place among the others.
    EXPECT_TRUE(e.rig->calls.contains("do_frequency 14075000 UNK 1")) << e.rig->calls.join(", ").toStdString();
    EXPECT_EQ(14075000u, e.rig->actual().rx_frequency);
    EXPECT_TRUE(e.failures.isEmpty());
}

TEST(EmulateSplit, SplitOffKeepsTransmitFrequencyInReport)
{
    Emulated e;
    e.wrapper->start(1);
    // PTT is on but split is off: only both together move the rig to the transmit frequency.
    e.wrapper->set(split_request(7074000, 7076000, true, State::off), 2);
    ASSERT_FALSE(e.updates.isEmpty());
    auto const &s = e.updates.last().state;
    EXPECT_EQ(7074000u, s.rx_frequency); // split off: the rig stays on the receive frequency
    EXPECT_EQ(7076000u, s.tx_frequency);
    EXPECT_EQ(State::off, s.split);
    EXPECT_EQ(7074000u, e.rig->actual().rx_frequency);
}

TEST(EmulateSplit, RigInSplitIsAFailureEachTime)
{
    Emulated e;
    // Puts the rig itself in split before it starts. The requests ask for split off, so the
    // failures come from the rig's state.
    e.rig->rig.split = true;
    e.rig->rig.tx = 14080000;
    e.wrapper->start(1);
    e.wrapper->set(split_request(14075000, 0, false, State::off), 2);
    EXPECT_TRUE(e.updates.isEmpty());
    // One failure from start() and one from set(), with no update for either.
    ASSERT_EQ(2, e.failures.size());
    EXPECT_EQ("Emulated split mode requires rig to be in simplex mode", e.failures[0]);
    EXPECT_EQ(e.failures[0], e.failures[1]);
    // named with the rig's connection, as the rig's own failures are
    e.rig->set_connection("rig at 127.0.0.1:4532");
    e.wrapper->set(split_request(14075000, 0, false, State::off), 3);
    ASSERT_EQ(3, e.failures.size());
    EXPECT_EQ("Emulated split mode requires rig to be in simplex mode (rig at 127.0.0.1:4532)", e.failures[2]);
}

TEST(EmulateSplit, ForwardsFinishedAndRigFailures)
{
    Emulated e;
    e.wrapper->start(1);
    e.wrapper->stop();
    EXPECT_EQ(1, e.finished);
    // Armed after the first run has finished, so only the second start() fails. No connection is
    // set, so the text arrives without a suffix.
    e.rig->fail_in("do_start", rigtest::Throw::rig_error, "cannot open");
    e.wrapper->start(2);
    EXPECT_EQ(QStringList{"cannot open"}, e.failures);
}
} // namespace
