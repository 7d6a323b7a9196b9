// Hamlib transceiver operations: the dummy rig in process, and Hamlib's rig daemon over the
// network through the "NET rigctl" model.
#include "HamlibTransceiver.h"
#include "config_home.h"
#include "free_port.h"
#include "qt_print.h"
#include "rig_daemon.h"
#include "rig_request.h"
#include "rig_runner.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <functional>
#include <gtest/gtest.h>
#include <hamlib/rig.h>
#include <memory>

using rigtest::request;
using rigtest::RigRunner;
using State = Transceiver::TransceiverState;
using Params = RigParams::ParameterPack;

namespace {
void load_backends()
{
    static bool const done = [] {
        QMap<QString, RigParams::Capabilities> rigs;
        HamlibTransceiver::register_transceivers(&rigs);
        return true;
    }();
    Q_UNUSED(done);
}

using qvtest::DaemonClient;

Params network_params(quint16 port)
{
    Params p;
    p.rig_name = "Hamlib NET rigctl";
    p.network_port = QString{"127.0.0.1:%1"}.arg(port);
    p.ptt_type = RigParams::PTT_method_CAT;
    p.split_mode = RigParams::split_mode_rig;
    return p;
}

TEST(HamlibModes, MappingBothWays)
{
    load_backends();
    Params p;
    HamlibTransceiver rig{RIG_MODEL_DUMMY, p};
    struct Case
    {
        rmode_t hamlib;
        Transceiver::MODE mode;
    };
    Case const from_hamlib[]{
        {RIG_MODE_AM, Transceiver::AM},
        {RIG_MODE_CW, Transceiver::CW},
        {RIG_MODE_USB, Transceiver::USB},
        {RIG_MODE_LSB, Transceiver::LSB},
        {RIG_MODE_RTTY, Transceiver::FSK},
        {RIG_MODE_FM, Transceiver::FM},
        {RIG_MODE_WFM, Transceiver::FM},
        {RIG_MODE_CWR, Transceiver::CW_R},
        {RIG_MODE_RTTYR, Transceiver::FSK_R},
        {RIG_MODE_AMS, Transceiver::AM},
        {RIG_MODE_PKTLSB, Transceiver::DIG_L},
        {RIG_MODE_PKTUSB, Transceiver::DIG_U},
        {RIG_MODE_PKTFM, Transceiver::DIG_FM},
        {RIG_MODE_ECSSUSB, Transceiver::USB},
        {RIG_MODE_ECSSLSB, Transceiver::LSB},
        {RIG_MODE_FAX, Transceiver::USB},
        {RIG_MODE_SAM, Transceiver::AM},
        {RIG_MODE_SAL, Transceiver::LSB},
        {RIG_MODE_SAH, Transceiver::USB},
        {RIG_MODE_DSB, Transceiver::AM},
        {RIG_MODE_USB | RIG_MODE_CW, Transceiver::UNK},
        {RIG_MODE_NONE, Transceiver::UNK},
        {RIG_MODE_C4FM, Transceiver::UNK},
    };
    for (auto const &c : from_hamlib)
        EXPECT_EQ(c.mode, rig.map_mode(c.hamlib)) << c.hamlib;

    Case const to_hamlib[]{
        {RIG_MODE_CW, Transceiver::CW},
        {RIG_MODE_CWR, Transceiver::CW_R},
        {RIG_MODE_USB, Transceiver::USB},
        {RIG_MODE_LSB, Transceiver::LSB},
        {RIG_MODE_RTTY, Transceiver::FSK},
        {RIG_MODE_RTTYR, Transceiver::FSK_R},
        {RIG_MODE_PKTUSB, Transceiver::DIG_U},
        {RIG_MODE_PKTLSB, Transceiver::DIG_L},
        {RIG_MODE_AM, Transceiver::AM},
        {RIG_MODE_FM, Transceiver::FM},
        {RIG_MODE_PKTFM, Transceiver::DIG_FM},
        {RIG_MODE_USB, Transceiver::UNK},
        {RIG_MODE_USB, static_cast<Transceiver::MODE>(12)},
    };
    for (auto const &c : to_hamlib)
        EXPECT_EQ(c.hamlib, rig.map_mode(c.mode)) << enum_to_qstring(c.mode).toStdString();
}

TEST(HamlibResolution, ProbeReadBacks)
{
    // F a multiple of 100 Hz: set F + 55, read back ...
    struct Case
    {
        qint64 first;  // read back minus (F + 55)
        qint64 second; // after F + 51, read back minus (F + 51)
        int code;
    };
    Case const cases[]{
        {-55, 0, -3}, // read F: cut down to 100 Hz
        {-15, 0, -2}, // F + 40: cut down to 20 Hz
        {-5, 0, -1},  // F + 50: cut down to 10 Hz
        {45, 0, 3},   // F + 100: rounded to 100 Hz
        {0, 0, 0},    // F + 55: 1 Hz steps
        {5, 9, 2},    // F + 60, then F + 60 again: rounded to 20 Hz
        {5, -1, 1},   // F + 60, then F + 50: rounded to 10 Hz
        {7, 0, 0},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.code, HamlibTransceiver::resolution_code(c.first, c.second)) << c.first;
}

TEST(HamlibDummy, TunesAndKeepsStateAcrossObjects)
{
    load_backends();
    Params p;
    p.rig_name = "None";
    p.ptt_type = RigParams::PTT_method_VOX;
    {
        RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_DUMMY, p)};
        run.start(1);
        ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
        EXPECT_TRUE(run.reported(1).online);
        EXPECT_EQ(QList<int>{0}, run.resolutions); // the dummy tunes in 1 Hz steps

        run.set(request(10136000, 0, Transceiver::USB), 2);
        ASSERT_TRUE(run.wait_update(2)) << run.failures.join(";").toStdString();
        EXPECT_EQ(10136000u, run.reported(2).rx_frequency);
        EXPECT_EQ(Transceiver::USB, run.reported(2).mode);
        run.tick();
        EXPECT_EQ(10136000u, run.actual().rx_frequency); // read back from the rig
        EXPECT_EQ(Transceiver::USB, run.actual().mode);

        // VOX: PTT is only recorded; split on the dummy does nothing
        run.set(request(10136000, 10137000, Transceiver::UNK, true), 3);
        ASSERT_TRUE(run.wait_update(3));
        EXPECT_TRUE(run.reported(3).ptt);
        EXPECT_EQ(0u, run.reported(3).tx_frequency);
        run.set(request(10136000), 4);
        ASSERT_TRUE(run.wait_update(4));
        EXPECT_FALSE(run.reported(4).ptt);

        run.stop();
        ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
        EXPECT_TRUE(run.failures.isEmpty());
    }
    // a new object on the dummy rig starts where the last one stopped
    RigRunner again{std::make_unique<HamlibTransceiver>(RIG_MODEL_DUMMY, p)};
    again.start(1);
    ASSERT_TRUE(again.wait_update(1));
    EXPECT_EQ(10136000u, again.reported(1).rx_frequency);
    EXPECT_EQ(Transceiver::USB, again.reported(1).mode);
    again.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return again.finished == 1; }));
}

TEST(HamlibDummy, CatPttAndVfoChoice)
{
    load_backends();
    Params p;
    p.ptt_type = RigParams::PTT_method_CAT;
    auto rig = std::make_unique<HamlibTransceiver>(RIG_MODEL_DUMMY, p);
    rig->set_conf("ptt_type", "RIG");
    auto *hamlib = rig.get();
    RigRunner run{std::move(rig)};
    run.start(1);
    ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
    run.set(request(7074000, 0, Transceiver::UNK, true), 2);
    ASSERT_TRUE(run.wait_update(2)) << run.failures.join(";").toStdString();
    run.tick();
    EXPECT_TRUE(run.actual().ptt); // the dummy rig reads back keyed
    run.set(request(7074000), 3);
    ASSERT_TRUE(run.wait_update(3));
    run.tick();
    EXPECT_FALSE(run.actual().ptt);

    std::pair<vfo_t, vfo_t> for_split, simplex;
    QMetaObject::invokeMethod(
        hamlib,
        [&] {
            for_split = hamlib->get_vfos(true);
            simplex = hamlib->get_vfos(false);
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(std::make_pair(vfo_t{RIG_VFO_A}, vfo_t{RIG_VFO_A}), for_split); // no split on the dummy
    EXPECT_EQ(std::make_pair(vfo_t{RIG_VFO_A}, vfo_t{RIG_VFO_A}), simplex);
    run.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
}

TEST(HamlibDummy, PttOnlyObjectFailureIsReported)
{
    load_backends();
    {
        // VOX keying object: opens, keys by recording only, never polls
        RigRunner run{std::make_unique<HamlibTransceiver>(RigParams::PTT_method_VOX, "")};
        run.start(1);
        ASSERT_TRUE(run.wait_update(1));
        run.set(request(0, 0, Transceiver::UNK, true), 2);
        ASSERT_TRUE(run.wait_update(2));
        EXPECT_TRUE(run.reported(2).ptt);
        run.stop();
        ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
    }
    // a serial PTT line that does not exist cannot be opened: failure, rig offline
    RigRunner run{std::make_unique<HamlibTransceiver>(RigParams::PTT_method_DTR, "/nonexistent/ttyQV0")};
    run.start(1);
    ASSERT_TRUE(qvtest::waitFor([&] { return !run.failures.isEmpty(); }));
    EXPECT_TRUE(run.failures[0].startsWith("Hamlib error: ")) << run.failures[0].toStdString();
    EXPECT_TRUE(run.failures[0].endsWith(" while opening connection to rig (PTT at /nonexistent/ttyQV0)"))
        << run.failures[0].toStdString();
    EXPECT_FALSE(run.actual().online);
}

// Every test gets a daemon of its own (see rig_daemon.h for why none is shared), and a private
// configuration folder whose Hamlib settings file turns the client's reading cache off, so that
// a poll reads what the daemon holds at that moment instead of waiting for a cached value to age.
class HamlibDaemon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qvtest::RigDaemon::program().isEmpty())
            GTEST_SKIP() << "rigctld not installed";
        load_backends();
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(config.write("hamlib_settings.json", R"({"config": {"cache_timeout": 0}})"));
        daemon = std::make_unique<qvtest::RigDaemon>(model(), arguments());
        ASSERT_TRUE(daemon->listening()) << daemon->log().toStdString();
        port = daemon->port();
    }

    virtual int model() const { return RIG_MODEL_DUMMY; }
    virtual QStringList arguments() const { return {"--set-conf=ptt_type=RIG"}; }

    qvtest::ConfigHome config;
    std::unique_ptr<qvtest::RigDaemon> daemon;
    quint16 port{0};
};

// The daemon is killed in the middle of the test.
class HamlibLostDaemon : public HamlibDaemon
{
};

// The daemon's rig has no VFOs to select.
class HamlibNoVfoDaemon : public HamlibDaemon
{
protected:
    int model() const override { return RIG_MODEL_DUMMY_NOVFO; }
    QStringList arguments() const override { return {}; }
};

TEST_F(HamlibDaemon, OpenTuneSplitModePttClose)
{
    DaemonClient daemon{port};
    ASSERT_TRUE(daemon.connected);
    daemon.ask("S 0 VFOA", 1);
    daemon.ask("T 0", 1);

    RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(port))};
    run.start(1);
    ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
    EXPECT_TRUE(run.reported(1).online);
    EXPECT_NE(0u, run.reported(1).rx_frequency);

    // frequency and mode
    run.set(request(14074000, 0, Transceiver::USB), 2);
    ASSERT_TRUE(run.wait_update(2)) << run.failures.join(";").toStdString();
    EXPECT_EQ(14074000u, run.reported(2).rx_frequency);
    EXPECT_EQ("14074000", daemon.one("f"));
    EXPECT_EQ("USB", daemon.ask("m", 2).value(0));
    run.set(request(14074000, 0, Transceiver::DIG_U), 3);
    ASSERT_TRUE(run.wait_update(3));
    EXPECT_EQ("PKTUSB", daemon.ask("m", 2).value(0));
    EXPECT_EQ(Transceiver::DIG_U, run.reported(3).mode);

    // split on with a transmit frequency (whatever the daemon calls the other VFO)
    run.set(request(14074000, 14076500, Transceiver::UNK), 4);
    ASSERT_TRUE(run.wait_update(4)) << run.failures.join(";").toStdString();
    EXPECT_EQ(State::on, run.reported(4).split);
    EXPECT_EQ(14076500u, run.reported(4).tx_frequency);
    EXPECT_EQ("1", daemon.ask("s", 2).value(0));
    EXPECT_EQ("14076500", daemon.one("i"));
    run.tick();
    EXPECT_EQ(State::on, run.actual().split);
    EXPECT_EQ(14074000u, run.actual().rx_frequency);

    // PTT on and off, read back by the daemon and by the poll
    run.set(request(14074000, 14076500, Transceiver::UNK, true), 5);
    ASSERT_TRUE(run.wait_update(5)) << run.failures.join(";").toStdString();
    EXPECT_TRUE(run.reported(5).ptt);
    EXPECT_EQ("1", daemon.one("t"));
    run.tick();
    EXPECT_TRUE(run.actual().ptt);
    // transmitting in split: a poll does not read the receive frequency
    daemon.ask("F 14071000", 1);
    run.tick();
    EXPECT_EQ(14074000u, run.actual().rx_frequency);
    run.set(request(14074000, 14076500), 6);
    ASSERT_TRUE(run.wait_update(6));
    EXPECT_FALSE(run.reported(6).ptt);
    EXPECT_EQ("0", daemon.one("t"));
    EXPECT_EQ("14074000", daemon.one("f")); // releasing sends the receive frequency again
    run.tick();
    EXPECT_FALSE(run.actual().ptt);

    // split off
    run.set(request(14074000), 7);
    ASSERT_TRUE(run.wait_update(7)) << run.failures.join(";").toStdString();
    EXPECT_EQ(State::off, run.reported(7).split);
    EXPECT_EQ(0u, run.reported(7).tx_frequency);
    EXPECT_EQ("0", daemon.ask("s", 2).value(0));

    // the operator turns the dial: the next poll reports it with the last command's number
    run.tick(); // the command is confirmed: nothing pending
    daemon.ask("F 7074000", 1);
    run.updates.clear();
    run.tick();
    ASSERT_FALSE(run.updates.isEmpty());
    EXPECT_EQ(7074000u, run.updates.last().state.rx_frequency);
    EXPECT_EQ(7u, run.updates.last().sequence_number);

    run.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(";").toStdString();
    EXPECT_FALSE(run.actual().online);
    EXPECT_EQ("0", daemon.one("t"));
}

TEST_F(HamlibDaemon, ShutdownReleasesPttAndSplit)
{
    DaemonClient daemon{port};
    ASSERT_TRUE(daemon.connected);
    RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(port))};
    run.start(1);
    ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
    run.set(request(21074000, 21076000, Transceiver::USB, true), 2);
    ASSERT_TRUE(run.wait_update(2)) << run.failures.join(";").toStdString();
    EXPECT_EQ("1", daemon.one("t"));
    run.set(request(21074000, 21076000, Transceiver::USB, true), 3); // same request: nothing sent
    ASSERT_TRUE(run.wait_update(3));
    run.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
    EXPECT_EQ("0", daemon.one("t"));
    EXPECT_EQ("0", daemon.ask("s", 2).value(0));
}

// A networked rig that cannot be reached: the failure says where it was looked for.
TEST(HamlibNetwork, UnreachableRigNamesHostAndPort)
{
    load_backends();
    quint16 const port = qvtest::freeTcpPort(); // nothing listens there
    RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(port))};
    run.start(1);
    ASSERT_TRUE(qvtest::waitFor([&] { return !run.failures.isEmpty(); }, 60000));
    EXPECT_TRUE(run.failures[0].contains(QStringLiteral("127.0.0.1:%1").arg(port))) << run.failures[0].toStdString();
    EXPECT_FALSE(run.actual().online);
}

// Every failure names what the rig is reached through, whatever failed and when: a network rig
// its host and port, a serial rig its port (a PTT-only object names its line, above).
TEST(HamlibFailures, NameTheRigsConnection)
{
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    load_backends();
    qvtest::ConfigHome config; // polls read the daemon, not a cache
    ASSERT_TRUE(config.write("hamlib_settings.json", R"({"config": {"cache_timeout": 0}})"));
    qvtest::RigDaemon refusing{RIG_MODEL_DUMMY}; // its rig keys no PTT
    qvtest::RigDaemon leaving{RIG_MODEL_DUMMY};
    ASSERT_TRUE(refusing.listening() && leaving.listening()) << refusing.log().toStdString();
    auto const at = [](quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); };
    auto serial = [] {
        Params p;
        p.serial_port = "/nonexistent/ttyQV1";
        p.ptt_type = RigParams::PTT_method_CAT;
        return p;
    };
    struct Case
    {
        char const *what;
        std::function<std::unique_ptr<TransceiverBase>()> make;
        std::function<void(RigRunner &)> then; // after the start
        QString where;
    };
    Case const cases[] = {
        {"PTT refused",
         [&] { return std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(refusing.port())); },
         [](RigRunner &run) { run.set(request(14074000, 0, Transceiver::UNK, true), 2); }, at(refusing.port())},
        {"rig gone at a poll",
         [&] { return std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(leaving.port())); },
         [&](RigRunner &run) {
             leaving.stop();
             run.tick();
         },
         at(leaving.port())},
        {"serial port missing", [&] { return std::make_unique<HamlibTransceiver>(RIG_MODEL_IC7300, serial()); },
         [](RigRunner &) {}, "/nonexistent/ttyQV1"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        RigRunner run{c.make()};
        run.start(1);
        run.wait_update(1);
        c.then(run);
        ASSERT_TRUE(qvtest::waitFor([&] { return !run.failures.isEmpty(); }, 60000));
        EXPECT_TRUE(run.failures[0].startsWith("Hamlib error: ")) << run.failures[0].toStdString();
        EXPECT_TRUE(run.failures[0].contains(c.where)) << run.failures[0].toStdString();
    }
}

TEST_F(HamlibNoVfoDaemon, StartsAndTunesWithoutVfoQueries)
{
    DaemonClient daemon{port};
    ASSERT_TRUE(daemon.connected);
    RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, network_params(port))};
    run.start(1);
    ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
    EXPECT_TRUE(run.reported(1).online);
    run.set(request(3573000, 0, Transceiver::USB), 2);
    ASSERT_TRUE(run.wait_update(2)) << run.failures.join(";").toStdString();
    EXPECT_EQ("3573000", daemon.one("f"));
    run.tick();
    EXPECT_EQ(3573000u, run.actual().rx_frequency);
    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(";").toStdString();
    run.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return run.finished == 1; }));
}

TEST_F(HamlibLostDaemon, RigGoingAwayMidPollFailsAndGoesOffline)
{
    auto params = network_params(port);
    params.poll_interval = 1;
    RigRunner run{std::make_unique<HamlibTransceiver>(RIG_MODEL_NETRIGCTL, params)};
    run.start(1);
    ASSERT_TRUE(run.wait_update(1)) << run.failures.join(";").toStdString();
    EXPECT_TRUE(run.reported(1).online);

    QElapsedTimer timer;
    timer.start();
    daemon->stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return !run.failures.isEmpty(); }, 30000))
        << "no failure after the rig went away";
    std::printf("rig failure reported %lld ms after the daemon went away: %s\n",
                static_cast<long long>(timer.elapsed()), run.failures[0].toStdString().c_str());
    EXPECT_TRUE(run.failures[0].startsWith("Hamlib error: ")) << run.failures[0].toStdString();
    EXPECT_FALSE(run.actual().online);
    // the rig stays down: no further failures from a poll timer
    auto const failures = run.failures.size();
    qvtest::runFor(2500);
    EXPECT_EQ(failures, run.failures.size());
}
} // namespace
