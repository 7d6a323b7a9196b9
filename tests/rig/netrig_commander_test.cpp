// The Commander rig against a loopback stand-in of the Commander program: exact command bytes,
// frequency texts, resolution probes, polling, split, modes, PTT confirmation and time-outs.
#include "DXLabSuiteCommanderText.h"
#include "DXLabSuiteCommanderTransceiver.h"
#include "DriftingDateTime.h"
#include "netrig_support.h"
#include "qt_wait.h"
#include "support/fake_commander.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

using namespace qvtest;
using Mode = Transceiver::MODE;

namespace {

// The number in a tag is the length of what follows it: "CmdGetFreq" has 10 characters,
// "CmdGetTXFreq" 12. A query has no parameters, hence the 0.
QString const get_freq = "<command:10>CmdGetFreq<parameters:0>";
QString const get_tx_freq = "<command:12>CmdGetTXFreq<parameters:0>";
QString const send_split = "<command:12>CmdSendSplit<parameters:0>";
QString const send_mode = "<command:11>CmdSendMode<parameters:0>";
QString const send_tx = "<command:9>CmdSendTx<parameters:0>";
// What one poll asks while split is off, in this order. Built from the strings above, so it must
// stay below them: globals of one source file are initialised in the order of their definition.
QStringList const first_poll{get_freq, send_split, send_mode};

// 13 is the length of "<xcvrfreq:10>", so ten places of text give 23 and eleven give 24. That
// holds for texts of 10 to 99 characters; with a shorter one the tag itself would lose a digit.
QString set_freq(QString const &text)
{
    return QStringLiteral("<command:10>CmdSetFreq<parameters:%1><xcvrfreq:%2>%3")
        .arg(13 + text.size())
        .arg(text.size())
        .arg(text);
}

// Reaches the protocol functions and the poll hook.
class CommanderProbe : public DXLabSuiteCommanderTransceiver
{
public:
    using DXLabSuiteCommanderTransceiver::command_with_reply;
    using DXLabSuiteCommanderTransceiver::do_mode;
    using DXLabSuiteCommanderTransceiver::DXLabSuiteCommanderTransceiver;
    using DXLabSuiteCommanderTransceiver::get_mode;
    using DXLabSuiteCommanderTransceiver::poll;
};

// A fake Commander, a recorder for what the rig reports, and helpers to build the rig. Tests hold
// the rig as a local, so it is destroyed before these two members that it talks to.
class CommanderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Frequencies are written with the default locale, so the texts compared below hold just
        // for English numbers.
        use_english_numbers();
        DXLabSuiteCommanderTransceiver::set_timing({2000, 3000, 10});
        ASSERT_NE(0, fake.start());
    }
    // The timing is static, shared by the rigs of the whole process, so a test's values must not
    // outlive it.
    void TearDown() override { DXLabSuiteCommanderTransceiver::set_timing({}); }

    // A failure as the rig reports it: the reason, then the host and port it talks to.
    QString at_fake(QString const &reason) const
    {
        return QStringLiteral("%1 (rig at %2)").arg(reason, fake.server_text());
    }

    std::unique_ptr<CommanderProbe> make(bool cat_ptt = true, std::unique_ptr<TransceiverBase> ptt = {})
    {
        // The last argument is the poll interval. 0 keeps the timer out, so the fake's log holds
        // just what the test itself causes; PollTimerReportsChanges passes 1 instead.
        auto rig = std::make_unique<CommanderProbe>(std::move(ptt), fake.server_text(), cat_ptt, 0);
        rec.attach(rig.get());
        return rig;
    }
    // Starts the rig and forgets the start-up traffic.
    std::unique_ptr<CommanderProbe> started(bool cat_ptt = true, std::unique_ptr<TransceiverBase> ptt = {})
    {
        auto rig = make(cat_ptt, std::move(ptt));
        rig->start(1);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The number 1
        // used at the start is the one that updates carry until a test sends a higher one.
        EXPECT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
        fake.clear_log();
        return rig;
    }
    void set_knobs(std::function<void(FakeCommander::Knobs &)> change)
    {
        auto k = fake.knobs();
        change(k);
        fake.set_knobs(k);
    }
    void set_state(std::function<void(FakeCommander::State &)> change)
    {
        // Works on a copy and puts it back whole, so fields that the change doesn't name keep
        // their values. What the fake itself alters between the two calls would be lost, so use
        // this between exchanges, not during one.
        auto s = fake.state();
        change(s);
        fake.set_state(s);
    }

    FakeCommander fake;
    RigRecorder rec;
};

TEST(CommanderText, FrequencyTextIsKilohertzRightAlignedInTenPlaces)
{
    use_english_numbers();
    // The value is in kHz with three decimals, so the last digit is one hertz. 7,074.000 has nine
    // characters and gets one blank in front, 474.200 has seven and gets three.
    EXPECT_EQ("14,074.000", commander_text::frequency_to_string(14074000));
    EXPECT_EQ(" 7,074.000", commander_text::frequency_to_string(7074000));
    EXPECT_EQ("   474.200", commander_text::frequency_to_string(474200));
    EXPECT_EQ("144,174.001", commander_text::frequency_to_string(144174001)); // not cut
    EXPECT_EQ("10,000.001", commander_text::frequency_to_string(10000001));
    // The default locale decides the separators. It belongs to the whole process, which is why
    // English numbers are put back at the end of the test.
    QLocale::setDefault(QLocale{QLocale::German, QLocale::Germany});
    EXPECT_EQ("14.074,000", commander_text::frequency_to_string(14074000));
    use_english_numbers();
}

TEST(CommanderText, ReplyFrequencies)
{
    QLocale const english{QLocale::English, QLocale::UnitedStates};
    struct Case
    {
        QString text;
        std::optional<Radio::Frequency> hz;
    };
    // Texts are kHz: "0.001" is 1 Hz and "14074.5", without group separator, 14,074,500 Hz. "nan",
    // "inf" and "1e300" can be read as floating-point numbers but don't fit an integer frequency,
    // so they give no value, as does a negative one.
    std::vector<Case> const cases{
        {"14,074.000", 14074000},
        {" 7,074.000", 7074000},
        {"14074.5", 14074500},
        {QString{"14"} + QChar{QChar::ReplacementCharacter} + "074.000", 14074000}, // lost group separator
        {"0.001", 1},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-14,074.000", std::nullopt}, // no negative frequencies
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.hz, commander_text::string_to_frequency(c.text, english)) << c.text.toStdString();
}

TEST(CommanderText, FramesAndReplyCompleteness)
{
    EXPECT_EQ("<command:10>CmdGetFreq<parameters:0>", commander_text::command("CmdGetFreq"));
    EXPECT_EQ("<command:10>CmdSetMode<parameters:9><1:4>RTTY",
              commander_text::command("CmdSetMode", commander_text::parameter("1", "RTTY")));
    EXPECT_EQ("14,074.000", commander_text::reply_value("<CmdFreq:10>14,074.000"));
    EXPECT_EQ("no bracket", commander_text::reply_value("no bracket"));
    // A reply is complete once as many characters have come as its tag announces: 10 of 10 here, 4
    // of 10 in the next line. An opened tag without its end is incomplete too. Text without a tag
    // has no length to wait for and counts as complete.
    EXPECT_TRUE(commander_text::reply_complete("<CmdFreq:10>14,074.000"));
    EXPECT_FALSE(commander_text::reply_complete("<CmdFreq:10>14,0"));
    EXPECT_FALSE(commander_text::reply_complete("<CmdFr"));
    EXPECT_TRUE(commander_text::reply_complete("<CmdFreq:0>"));
    EXPECT_TRUE(commander_text::reply_complete("garbage"));
}

TEST_F(CommanderTest, StartOffTheGridOrOnZeroHasNoProbes)
{
    // 14,074,005 isn't a multiple of 10 and 0 is no frequency to tune around; either way start()
    // skips the probes, reports resolution 0 and sends no tuning command.
    for (quint64 f : {14074005ull, 0ull}) {
        set_state([f](auto &s) { s.rx_frequency = f; });
        fake.clear_log();
        rec = {};
        auto rig = make();
        rig->start(1);
        ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
        EXPECT_EQ((QStringList{get_freq} + first_poll), fake.settled_log()) << f;
        EXPECT_EQ(std::vector<int>{0}, rec.resolutions);
    }
}

TEST_F(CommanderTest, StartReadsFrequencyAndPollsOnce)
{
    set_state([](auto &s) {
        s.rx_frequency = 14074005;
        s.mode = "DATA-U";
    });
    auto rig = make();
    rig->start(7);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    // Not on the 10 Hz grid: no resolution probes.
    EXPECT_EQ((QStringList{get_freq} + first_poll), fake.settled_log());
    EXPECT_EQ(std::vector<int>{0}, rec.resolutions);
    ASSERT_FALSE(rec.updates.empty());
    auto const s = rec.updates.back();
    EXPECT_EQ(7u, s.second);
    EXPECT_TRUE(s.first.online);
    EXPECT_EQ(14074005u, s.first.rx_frequency);
    EXPECT_EQ(Transceiver::DIG_U, s.first.mode);
    EXPECT_EQ(Transceiver::TransceiverState::off, s.first.split);
    EXPECT_TRUE(fake.rejects().isEmpty());
}

TEST_F(CommanderTest, ResolutionProbes)
{
    using R = FakeCommander::Rounding;
    // How the code follows from the read-back of T: 5 Hz low gives -1, 15 or 55 Hz low -2, 45 Hz
    // high 2. 5 Hz high is ambiguous, since 10 Hz and 20 Hz steps both round 55 to 60. Then A + 51
    // decides: 60 means 2, 50 means 1.
    struct Case
    {
        quint64 step;
        R rounding;
        int code;
        bool second_test;
    };
    // Start on 14,074,010 Hz: A = 14,074,000, probe T = A + 55 (and A + 51 for the second test).
    std::vector<Case> const cases{
        {1, R::truncate, 0, false},    // D = 0
        {10, R::truncate, -1, false},  // A + 50
        {20, R::truncate, -2, false},  // A + 40
        {100, R::truncate, -2, false}, // A
        {100, R::nearest, 2, false},   // A + 100
        {20, R::nearest, 2, true},     // A + 60, then A + 51 -> A + 60
        {10, R::nearest, 1, true},     // A + 60, then A + 51 -> A + 50
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " nearest " << (c.rounding == R::nearest));
        set_knobs([&](auto &k) {
            k.tuning_step = c.step;
            k.rounding = c.rounding;
        });
        set_state([](auto &s) { s.rx_frequency = 14074010; });
        fake.clear_log();
        rec = {};
        auto rig = make();
        rig->start(1);
        ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
        EXPECT_EQ(std::vector<int>{c.code}, rec.resolutions);
        QStringList expected{get_freq, set_freq("14,074.055"), get_freq};
        if (c.second_test)
            expected << set_freq("14,074.051") << get_freq;
        // After the last probe the start frequency is sent once more, so that the rig goes back to
        // where it was found. The first poll comes after that and doesn't see a probe frequency.
        expected << set_freq("14,074.010") << first_poll;
        EXPECT_EQ(expected, fake.settled_log());
    }
}

TEST_F(CommanderTest, ReadBackWithoutFrequencyPrefixLeavesRigOnProbe)
{
    set_state([](auto &s) { s.rx_frequency = 14074010; });
    int reads = 0;
    set_knobs([&reads](auto &k) {
        k.reply_override = [&reads](QString const &name) -> std::optional<QByteArray> {
            // The first read gives the start frequency, the second is the read-back of the probe.
            // The name is tested first, so reads counts CmdGetFreq alone.
            if (name == "CmdGetFreq" && ++reads == 2)
                return QByteArray{"<CmdMode:3>USB"};
            return std::nullopt;
        };
    });
    auto rig = make();
    rig->start(1);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    EXPECT_EQ(std::vector<int>{0}, rec.resolutions);
    // The unusable read-back ends the probing: resolution 0, no second test and no command that
    // tunes back, so the fake stays on 14,074,055.
    EXPECT_EQ((QStringList{get_freq, set_freq("14,074.055"), get_freq} + first_poll), fake.settled_log());
    EXPECT_EQ(14074055u, fake.state().rx_frequency);
}

TEST_F(CommanderTest, TuningSendsExactFrames)
{
    auto rig = started();
    rig->set(rig_request(14074000 + 1000), 2);                // mode UNK: frequency alone, no mode query
    rig->set(rig_request(474200), 3);                         // space-filled to ten places
    rig->set(rig_request(144174000, 0, Transceiver::USB), 4); // the rig's mode: asked, then CmdSetFreq
    rig->set(rig_request(7074000, 0, Transceiver::CW), 5);    // another mode: CmdSetFreqMode
    EXPECT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    // A request that names a mode asks for the rig's mode first, to choose between the two
    // commands. The 62 of the last frame is made up of 23 for the frequency, 14 for the mode and
    // 25 for the last tag with its Y.
    EXPECT_EQ((QStringList{
                  "<command:10>CmdSetFreq<parameters:23><xcvrfreq:10>14,075.000",
                  "<command:10>CmdSetFreq<parameters:23><xcvrfreq:10>   474.200",
                  send_mode,
                  "<command:10>CmdSetFreq<parameters:24><xcvrfreq:11>144,174.000",
                  send_mode,
                  "<command:14>CmdSetFreqMode<parameters:62><xcvrfreq:10> 7,074.000<xcvrmode:2>CW"
                  "<preservesplitanddual:1>Y",
              }),
              fake.settled_log());
    EXPECT_TRUE(fake.rejects().isEmpty()) << fake.rejects().join('\n').toStdString();
    EXPECT_EQ(7074000u, fake.state().rx_frequency);
    EXPECT_EQ("CW", fake.state().mode);
    EXPECT_EQ(Transceiver::CW, rig->state().mode);
    EXPECT_EQ(5u, rec.updates.back().second);
}

TEST_F(CommanderTest, ModeNamesSent)
{
    auto rig = started();
    // Not one to one: FM and DIG_FM both become "FM", and UNK is sent as "USB".
    std::vector<std::pair<Mode, QString>> const names{
        {Transceiver::CW, "CW"},        {Transceiver::CW_R, "CW-R"},    {Transceiver::USB, "USB"},
        {Transceiver::LSB, "LSB"},      {Transceiver::FSK, "RTTY"},     {Transceiver::FSK_R, "RTTY-R"},
        {Transceiver::DIG_U, "DATA-U"}, {Transceiver::DIG_L, "DATA-L"}, {Transceiver::AM, "AM"},
        {Transceiver::FM, "FM"},        {Transceiver::DIG_FM, "FM"},    {Transceiver::UNK, "USB"}};
    for (auto const &[mode, name] : names) {
        fake.clear_log();
        rig->do_mode(mode);
        auto const param = QStringLiteral("<1:%1>%2").arg(name.size()).arg(name);
        EXPECT_EQ(QStringList{QStringLiteral("<command:10>CmdSetMode<parameters:%1>%2").arg(param.size()).arg(param)},
                  fake.settled_log());
        EXPECT_EQ(name, fake.state().mode);
    }
}

TEST_F(CommanderTest, ModeNamesRead)
{
    auto rig = started();
    // Four spellings mean DIG_U, four DIG_L and two FM. Case isn't ignored in general: "Data-U" is
    // known beside "DATA-U", but "usb" is refused below.
    std::vector<std::pair<QString, Mode>> const names{
        {"CW", Transceiver::CW},        {"CW-R", Transceiver::CW_R},    {"USB", Transceiver::USB},
        {"LSB", Transceiver::LSB},      {"RTTY", Transceiver::FSK},     {"RTTY-R", Transceiver::FSK_R},
        {"PKT-R", Transceiver::DIG_U},  {"DATA-U", Transceiver::DIG_U}, {"Data-U", Transceiver::DIG_U},
        {"DIGU", Transceiver::DIG_U},   {"PKT", Transceiver::DIG_L},    {"DATA-L", Transceiver::DIG_L},
        {"Data-L", Transceiver::DIG_L}, {"DIGL", Transceiver::DIG_L},   {"AM", Transceiver::AM},
        {"FM", Transceiver::FM},        {"WBFM", Transceiver::FM}};
    for (auto const &[name, mode] : names) {
        set_state([&](auto &s) { s.mode = name; });
        EXPECT_EQ(mode, rig->get_mode()) << name.toStdString();
        EXPECT_EQ(mode, rig->state().mode);
    }
    set_state([](auto &s) { s.mode = "usb"; });
    try {
        rig->get_mode();
        ADD_FAILURE() << "lower-case mode accepted";
    } catch (std::exception const &e) {
        EXPECT_STREQ("DX Lab Suite Commander sent an unrecognised mode: \"usb\"", e.what());
    }
}

TEST_F(CommanderTest, PollReadsTransmitFrequencyOnlyWhileSplit)
{
    auto rig = started();
    set_state([](auto &s) {
        s.split = true;
        s.tx_frequency = 14076500;
    });
    rig->poll(); // split was off: no TX frequency yet
    EXPECT_EQ(first_poll, fake.settled_log());
    EXPECT_EQ(Transceiver::TransceiverState::on, rig->state().split);
    fake.clear_log();
    rig->poll();
    // The former poll recorded split on, so this one asks for the TX frequency, right after the
    // receive frequency and before split itself is asked again. A change of split therefore shows
    // in the queries one poll later.
    EXPECT_EQ((QStringList{get_freq, get_tx_freq, send_split, send_mode}), fake.settled_log());
    EXPECT_EQ(14076500u, rig->state().tx_frequency);
}

TEST_F(CommanderTest, PollWhileTransmittingKeepsFrequencies)
{
    auto rig = started();
    set_state([](auto &s) { s.split = true; });
    // Makes the rig know that split is on; otherwise an unchanged TX frequency below would merely
    // mean that it hadn't been asked for.
    rig->poll();
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    ASSERT_TRUE(rig->state().ptt);
    set_state([](auto &s) {
        s.rx_frequency = 7000000;
        s.tx_frequency = 7001000;
        s.split = false;
        s.mode = "CW";
    });
    // A copy, to compare after the poll. With PTT on, the fake's new frequencies must not be taken
    // over, whereas split and mode still are.
    auto const before = rig->state();
    rig->poll();
    EXPECT_EQ(before.rx_frequency, rig->state().rx_frequency);
    EXPECT_EQ(before.tx_frequency, rig->state().tx_frequency);
    EXPECT_EQ(Transceiver::TransceiverState::off, rig->state().split);
    EXPECT_EQ(Transceiver::CW, rig->state().mode);
}

TEST_F(CommanderTest, BadPollRepliesRaise)
{
    struct Case
    {
        QString command;
        QByteArray reply;
        std::string error;
    };
    // The rows follow the order of the poll, and the queries before the broken one get the fake's
    // normal answers. States are compared exactly: "on" and "ON " with a blank are both refused.
    std::vector<Case> const cases{
        {"CmdGetFreq", "<CmdMode:3>USB",
         "DX Lab Suite Commander didn't respond correctly polling frequency: <CmdMode:3>USB"},
        {"CmdGetFreq", "<CmdFreq:0>", "DX Lab Suite Commander sent an unrecognized frequency"},
        {"CmdGetFreq", "<CmdFreq:11>-14,074.000", "DX Lab Suite Commander sent an unrecognized frequency"},
        {"CmdSendSplit", "<CmdSplit:2>on", "DX Lab Suite Commander sent an unrecognised split state: on"},
        {"CmdSendSplit", "<CmdSplit:3>ON ", "DX Lab Suite Commander sent an unrecognised split state: ON "},
        {"CmdSendSplit", "<CmdSplt:2>ON",
         "DX Lab Suite Commander didn't respond correctly polling split status: <CmdSplt:2>ON"},
        {"CmdSendMode", "<CmdFreq:10>14,074.000",
         "DX Lab Suite Commander didn't respond correctly polling mode: <CmdFreq:10>14,074.000"},
    };
    auto rig = started();
    for (auto const &c : cases) {
        set_knobs([&c](auto &k) {
            // c is taken by value here, because the fake keeps the function beyond this round of
            // the loop. No value returned means that the fake answers by itself.
            k.reply_override = [c](QString const &name) -> std::optional<QByteArray> {
                if (name == c.command)
                    return c.reply;
                return std::nullopt;
            };
        });
        try {
            // poll() is called directly, so the exception comes to the test, without the host and
            // port that a reported failure carries. The same rig goes on to the next row.
            rig->poll();
            ADD_FAILURE() << "no error for " << c.reply.toStdString();
        } catch (std::exception const &e) {
            EXPECT_EQ(c.error, e.what());
        }
    }
}

TEST_F(CommanderTest, ValuesRecordedBeforeAFailedPollStay)
{
    auto rig = started();
    set_state([](auto &s) { s.rx_frequency = 10136000; });
    set_knobs([](auto &k) {
        k.reply_override = [](QString const &name) -> std::optional<QByteArray> {
            if (name == "CmdSendSplit")
                return QByteArray{"<CmdSplit:5>MAYBE"};
            return std::nullopt;
        };
    });
    EXPECT_THROW(rig->poll(), std::exception);
    EXPECT_EQ(10136000u, rig->state().rx_frequency);
}

TEST_F(CommanderTest, SplitOnAndOff)
{
    auto rig = started();
    // Without a mode in the request, SuppressModeChange is added, 23 characters more: 63 against
    // 40 in the next frame, where the mode is given. A TX frequency of 0 ends split.
    rig->set(rig_request(14074000, 14076000), 2);
    rig->set(rig_request(14074000, 14077000, Transceiver::USB), 3);
    rig->set(rig_request(14074000, 0), 4);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    auto log = fake.settled_log();
    log.removeAll(send_mode);
    EXPECT_EQ(
        (QStringList{
            "<command:11>CmdQSXSplit<parameters:63><xcvrfreq:10>14,076.000<SuppressDual:1>Y<SuppressModeChange:1>Y",
            "<command:11>CmdQSXSplit<parameters:40><xcvrfreq:10>14,077.000<SuppressDual:1>Y",
            "<command:8>CmdSplit<parameters:8><1:3>off",
        }),
        log);
    EXPECT_TRUE(fake.rejects().isEmpty()) << fake.rejects().join('\n').toStdString();
    EXPECT_FALSE(fake.state().split);
    EXPECT_EQ(Transceiver::TransceiverState::off, rig->state().split);
    EXPECT_EQ(0u, rig->state().tx_frequency);
}

TEST_F(CommanderTest, StopTurnsSplitOffAndReleasesPtt)
{
    auto rig = started();
    rig->set(rig_request(14074000, 14076000, Transceiver::UNK, true), 2);
    ASSERT_TRUE(rig->state().ptt);
    fake.clear_log();
    rig->stop();
    EXPECT_EQ(1, rec.finished);
    auto const log = fake.settled_log();
    // Guards front() and back(), which an empty list doesn't allow. The transmitter is released
    // first and split goes off last, so split isn't switched while transmitting.
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ("<command:5>CmdRX<parameters:0>", log.front());
    EXPECT_EQ("<command:8>CmdSplit<parameters:8><1:3>off", log.back());
    EXPECT_FALSE(fake.state().tx_commanded);
}

TEST_F(CommanderTest, PttConfirmedAtThirdStatusRequest)
{
    auto rig = started();
    // The fake answers two status requests with the old state and the third with the new one.
    // CmdTX itself is sent once; waiting repeats the query, not the command.
    set_knobs([](auto &k) { k.tx_follow_after = 2; });
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    EXPECT_TRUE(rig->state().ptt);
    EXPECT_EQ(3, fake.status_requests());
    EXPECT_EQ((QStringList{"<command:5>CmdTX<parameters:0>", send_tx, send_tx, send_tx}), fake.settled_log());
}

TEST_F(CommanderTest, PttNotConfirmedWithinOneSecond)
{
    auto rig = started();
    set_knobs([](auto &k) { k.tx_follow_after = -1; });
    // The program clock moves 100 ms at each reading, however fast the machine is: the rig asks
    // again and again and gives up only once a second has passed on that clock.
    auto const start = qint64{1'800'000'000'000};
    auto now = std::make_shared<std::atomic<qint64>>(start);
    DriftingDateTime::setSystemClockForTesting([now] { return now->fetch_add(100); });
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    // The program clock is global; the normal one has to be back before other tests wait on it.
    DriftingDateTime::setSystemClockForTesting({});
    EXPECT_GE(now->load() - start, 1000);
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ(at_fake("DX Lab Suite Commander rig did not respond to PTT: ON"), rec.failures[0]);
    // The update sent while the error unwinds carries PTT off and the previous number.
    bool found = false;
    // The set carried number 2, so an update still numbered 1, online and with PTT off, comes from
    // before the failure took the rig offline.
    for (auto const &[s, n] : rec.updates)
        if (n == 1 && s.online && !s.ptt)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_FALSE(rig->state().online);
    // About ten readings of 100 ms fit into the second. More than 5 leaves room for rounds that
    // read the clock more than once.
    EXPECT_GT(fake.status_requests(), 5);
}

TEST_F(CommanderTest, PttWaitRunsOnTheProgramClock)
{
    auto rig = started();
    set_knobs([](auto &k) { k.tx_follow_after = -1; });
    // A clock that moves two seconds at every reading: the second has passed before the first
    // status request.
    auto now = std::make_shared<std::atomic<qint64>>(1'800'000'000'000);
    // The first reading starts the wait and the next is already 2000 ms on, so it ends without a
    // query. On the machine's own clock there would be some, and the count of 0 shows the
    // difference.
    DriftingDateTime::setSystemClockForTesting([now] { return now->fetch_add(2000); });
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    DriftingDateTime::setSystemClockForTesting({});
    EXPECT_EQ(at_fake("DX Lab Suite Commander rig did not respond to PTT: ON"), rec.last_failure());
    EXPECT_EQ(0, fake.status_requests());
}

TEST_F(CommanderTest, BadTxStatusRaises)
{
    auto rig = started();
    set_knobs([](auto &k) {
        k.reply_override = [](QString const &name) -> std::optional<QByteArray> {
            // The status is compared exactly, so lower-case "on" is an error at once and not a PTT
            // still off, which would be asked again.
            if (name == "CmdSendTx")
                return QByteArray{"<CmdTX:2>on"};
            return std::nullopt;
        };
    });
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    EXPECT_EQ(at_fake("DX Lab Suite Commander sent an unrecognised TX state: on"), rec.last_failure());
}

TEST_F(CommanderTest, PttThroughPttRig)
{
    auto ptt = std::make_unique<PttRigDouble>();
    auto *ptt_rig = ptt.get();
    auto rig = started(false, std::move(ptt));
    EXPECT_EQ(1, ptt_rig->starts);
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    rig->set(rig_request(14074000, 0, Transceiver::UNK, false), 3);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    EXPECT_EQ((std::vector<bool>{true, false}), ptt_rig->ptt_requests);
    EXPECT_FALSE(fake.settled_log().contains("<command:5>CmdTX<parameters:0>"));
    rig->stop();
    EXPECT_GE(ptt_rig->stops, 2);
}

TEST_F(CommanderTest, PttRigFailuresAreSeen)
{
    {
        auto ptt = std::make_unique<PttRigDouble>();
        // start() doesn't throw on this; the failure arrives at the recorder and the rig is
        // offline. The host and port of Commander are added even though it was the PTT port that
        // failed.
        ptt->fail_start = true;
        auto rig = make(false, std::move(ptt));
        rig->start(1);
        EXPECT_EQ(at_fake("PTT port cannot be opened"), rec.last_failure());
        EXPECT_FALSE(rig->state().online);
    }
    rec = {};
    auto ptt = std::make_unique<PttRigDouble>();
    auto *ptt_rig = ptt.get();
    auto rig = started(false, std::move(ptt));
    ptt_rig->fail_ptt = true;
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    EXPECT_EQ(at_fake("PTT line did not switch"), rec.last_failure());
    EXPECT_FALSE(rig->state().ptt);
    EXPECT_FALSE(rig->state().online);
}

TEST_F(CommanderTest, ReplyWaits)
{
    DXLabSuiteCommanderTransceiver::set_timing({30000, 1000, 10});
    auto rig = started();
    // Two waits time out, the third gets the answer (a late answer only moves into the fourth).
    set_knobs([](auto &k) { k.reply_delay_ms = 2500; });
    EXPECT_TRUE(rig->command_with_reply(get_freq).startsWith("<CmdFreq:"));
    // No answer at all.
    set_knobs([](auto &k) {
        k.reply_delay_ms = 0;
        k.silent_replies = -1;
    });
    try {
        rig->command_with_reply(get_freq);
        ADD_FAILURE() << "no time-out";
    } catch (std::exception const &e) {
        EXPECT_EQ("DX Lab Suite Commander retries exhausted sending command \"" + get_freq.toStdString() + "\"",
                  std::string{e.what()});
    }
}

TEST_F(CommanderTest, ClosedConnectionEndsTheExchangeAtOnce)
{
    DXLabSuiteCommanderTransceiver::set_timing({30000, 60000, 10});
    auto rig = started();
    set_knobs([](auto &k) { k.close_on_read = true; });
    QElapsedTimer timer;
    timer.start();
    try {
        rig->command_with_reply(get_freq);
        ADD_FAILURE() << "no error";
    } catch (std::exception const &e) {
        EXPECT_TRUE(QString{e.what()}.startsWith("DX Lab Suite Commander send command \"" + get_freq +
                                                 "\" read reply failed: "))
            << e.what();
    }
    EXPECT_LT(timer.elapsed(), 30000); // no waiting out even one reply wait of a minute
}

TEST_F(CommanderTest, SocketSendsWithoutDelay)
{
    auto rig = started();
    // The rig's socket is found through Qt's object tree. With the low-delay option small command
    // frames are sent at once instead of being held back and gathered by Nagle's algorithm.
    auto *socket = rig->findChild<QTcpSocket *>();
    ASSERT_TRUE(socket);
    EXPECT_EQ(1, socket->socketOption(QAbstractSocket::LowDelayOption).toInt());
}

TEST_F(CommanderTest, ReplyInTwoSegmentsIsReadWhole)
{
    auto rig = started();
    set_state([](auto &s) { s.rx_frequency = 7074000; });
    set_knobs([](auto &k) {
        k.reply_pieces = 2;
        k.piece_gap_ms = 60;
    });
    rig->poll();
    EXPECT_EQ(7074000u, rig->state().rx_frequency);
}

TEST_F(CommanderTest, StaleBytesAreDiscarded)
{
    auto rig = started();
    set_knobs([](auto &k) { k.unsolicited_after_set = "<CmdFreq:10> 3,500.000"; });
    rig->set(rig_request(7074000), 2);
    // the stray answer has arrived before the next command goes out
    auto *socket = rig->findChild<QTcpSocket *>();
    ASSERT_TRUE(socket);
    // 22 is the length of the stray answer, 12 for the tag and 10 for the text. Without the wait
    // the bytes might come after the poll's first query, and the test would no longer check that
    // old bytes are discarded before it.
    ASSERT_TRUE(waitFor([&] { return unread_bytes(socket) >= 22; }));
    set_knobs([](auto &k) { k.unsolicited_after_set.clear(); });
    rig->poll();
    EXPECT_EQ(7074000u, rig->state().rx_frequency);
}

TEST_F(CommanderTest, StartFailures)
{
    struct Case
    {
        QByteArray first_reply;
        std::string error;
    };
    std::vector<Case> const cases{
        {"<CmdMode:3>USB", "DX Lab Suite Commander didn't respond correctly reading frequency: <CmdMode:3>USB"},
        {"<CmdFreq:3>abc", "DX Lab Suite Commander sent an unrecognized frequency"},
        {"<CmdFreq:3>nan", "DX Lab Suite Commander sent an unrecognized frequency"},
    };
    for (auto const &c : cases) {
        rec = {};
        set_knobs([&c](auto &k) {
            k.reply_override = [c](QString const &) -> std::optional<QByteArray> { return c.first_reply; };
        });
        auto rig = make();
        rig->start(1);
        EXPECT_EQ(at_fake(QString::fromStdString(c.error)).toStdString(), rec.last_failure().toStdString());
        EXPECT_FALSE(rig->state().online);
    }
}

TEST_F(CommanderTest, NoServer)
{
    // The system picks a free port, which is then closed again, so that nothing listens there and
    // the connection fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    auto const port = probe.serverPort();
    probe.close();
    auto rig = std::make_unique<CommanderProbe>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port), true, 0);
    rec.attach(rig.get());
    rig->start(1);
    EXPECT_TRUE(rec.last_failure().startsWith("Failed to connect to DX Lab Suite Commander\n"))
        << rec.last_failure().toStdString();
    EXPECT_TRUE(rec.last_failure().endsWith(QStringLiteral(" (rig at 127.0.0.1:%1)").arg(port)))
        << rec.last_failure().toStdString();
    rec = {};
    // An IPv6 address in brackets already fails at the look-up. The failure still names the
    // address as it was given.
    auto v6 = std::make_unique<CommanderProbe>(nullptr, QStringLiteral("[::1]:52002"), true, 0);
    rec.attach(v6.get());
    v6->start(1);
    EXPECT_EQ("network server lookup error: no suitable host address found (rig at [::1]:52002)", rec.last_failure());
}

TEST_F(CommanderTest, PollTimerReportsChanges)
{
    auto rig = std::make_unique<CommanderProbe>(nullptr, fake.server_text(), true, 1);
    rec.attach(rig.get());
    rig->start(1);
    ASSERT_TRUE(rec.failures.empty());
    // The rig's own timer does the polling from here on, and no request is made. Qt timers fire
    // from the event loop, so the change is waited for and not checked at once. The update keeps
    // number 1, the last one given.
    auto const updates = rec.updates.size();
    set_state([](auto &s) { s.rx_frequency = 21074000; });
    EXPECT_TRUE(qvtest::waitFor([&] { return rec.updates.size() > updates; }));
    EXPECT_EQ(21074000u, rec.last_state().rx_frequency);
    EXPECT_EQ(1u, rec.updates.back().second);
}

} // namespace
