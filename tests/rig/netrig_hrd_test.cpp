// The HRD rig against a loopback stand-in of the HRD server: both framings and the fall-back,
// the radio check, discovery with the interface file, mode tables, the ways of split, receiver
// and VFO selection, PTT and polling.
#include "HRDFraming.h"
#include "HRDTransceiver.h"
#include "netrig_support.h"
#include "qt_wait.h"
#include "support/fake_hrd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// Makes the listed members callable from the tests. A direct call to poll() or do_mode() throws to
// the caller, so the test can catch the bare message, whereas an error inside set() or start()
// arrives through the recorder with the host and port added.
class HrdProbe : public HRDTransceiver
{
public:
    using HRDTransceiver::do_mode;
    using HRDTransceiver::do_tx_frequency;
    using HRDTransceiver::get_dropdown;
    using HRDTransceiver::HRDTransceiver;
    using HRDTransceiver::is_button_checked;
    using HRDTransceiver::poll;
};

// GoogleTest builds a new fixture for each test, so no server state, log or data directory carries
// over. The rigs are locals of the test bodies and are therefore destroyed before the recorder and
// the server they are connected to.
class HrdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a directory or a listening
        // server.
        ASSERT_TRUE(data_dir.isValid());
        // On Linux, Qt derives the application data location from this variable, so the interface
        // file lands in the temporary directory. It has to be set before a rig starts, and it
        // stays set for the process until the next SetUp replaces it.
        qputenv("XDG_DATA_HOME", data_dir.path().toLocal8Bit());
        // The timing is static and shared by all rigs in the process. Tests that need other waits
        // call this again before the step they measure; the second value is the one
        // SilentServerTimesOut shortens to get a quick time-out.
        HRDTransceiver::set_timing({2000, 3000});
        ASSERT_NE(0, fake.start());
    }
    // Puts the default timing back, since a static setting would otherwise leak into later tests.
    void TearDown() override { HRDTransceiver::set_timing({}); }

    // A failure as the rig reports it: the reason, then the host and port it talks to.
    QString at_fake(QString const &reason) const
    {
        // The two-argument form of arg() substitutes in one pass, so a percent sign inside the
        // reason cannot be taken for a placeholder.
        return QStringLiteral("%1 (rig at %2)").arg(reason, fake.server_text());
    }

    // Builds a rig without starting it, for tests that look at the start itself or expect it to
    // fail. The recorder is attached first so that nothing emitted during start() is missed. The
    // final 0 leaves polling to explicit poll() calls; PollTimerTakesRigOfflineOnError passes 1
    // there to get the timer.
    std::unique_ptr<HrdProbe> make(bool cat_ptt = true,
                                   RigParams::TXAudioSource source = RigParams::TX_audio_source_front,
                                   std::unique_ptr<TransceiverBase> ptt = {})
    {
        auto rig = std::make_unique<HrdProbe>(std::move(ptt), fake.server_text(), cat_ptt, source, 0);
        rec.attach(rig.get());
        return rig;
    }
    // Gives a rig that is already online, with the start-up commands dropped from the log so that
    // tests compare only what follows. The start uses number 1, which is why requests in the tests
    // count from 2. The recorder keeps earlier failures, so loops must reset it before calling
    // this again.
    std::unique_ptr<HrdProbe> started(bool cat_ptt = true,
                                      RigParams::TXAudioSource source = RigParams::TX_audio_source_front,
                                      std::unique_ptr<TransceiverBase> ptt = {})
    {
        auto rig = make(cat_ptt, source, std::move(ptt));
        rig->start(1);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns the rig.
        EXPECT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
        fake.clear_log();
        return rig;
    }
    // The commands received, without the radio checks.
    QStringList commands()
    {
        auto log = fake.settled_log();
        // Matches both the bare form and the one with a context such as "[1] get radio". "get
        // radios" is a different command and stays in the list.
        log.removeIf([](QString const &c) { return c == "get radio" || c.endsWith("] get radio"); });
        return log;
    }
    // Edits a copy of the panel and hands it back whole, so fields the callback leaves alone keep
    // their values, including those set by an earlier round of a loop.
    void panel(std::function<void(FakeHrd::Panel &)> change)
    {
        auto p = fake.panel();
        change(p);
        fake.set_panel(p);
    }
    // Works like panel(). An override stays in force until another call replaces it, and the
    // server calls it after this function has returned, so callbacks must capture by value or
    // refer to variables that live long enough.
    void knobs(std::function<void(FakeHrd::Knobs &)> change)
    {
        auto k = fake.knobs();
        change(k);
        fake.set_knobs(k);
    }
    // Returns an empty string if the file cannot be opened, so a missing file shows up as a failed
    // comparison in the test.
    QString interface_file()
    {
        QFile f{HRDTransceiver::interface_file_path()};
        if (!f.open(QFile::ReadOnly | QFile::Text))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir data_dir;
    FakeHrd fake;
    RigRecorder rec;
};

// A rig selecting its VFOs with buttons and split through the TX A / TX B buttons.
FakeHrd::Panel vfo_tx_panel(bool rx_on_b, bool tx_on_b)
{
    // There is no "Split" button here, which leaves the TX A and TX B buttons as the only way to
    // split. The two VFOs hold different frequencies so that a mix-up shows: vfo_tx_panel(true,
    // false) receives on B at 14074000 and transmits on A at 7074000.
    auto p = FakeHrd::standard_panel();
    p.buttons = QStringList{"VFO A", "VFO B", "TX A", "TX B", "TX"};
    p.checked = {{rx_on_b ? "VFO B" : "VFO A", true}, {tx_on_b ? "TX B" : "TX A", true}};
    p.vfo_a = 7074000;
    p.vfo_b = 14074000;
    return p;
}

TEST(HrdFraming, BinaryFrames)
{
    auto const frame = hrd_framing::binary_frame("get id");
    // 16 bytes of header, two bytes for each of the six characters, and a two-byte terminator: 30
    // in all.
    ASSERT_EQ(16 + 2 * 6 + 2, frame.size());
    auto const h = hrd_framing::read_header(frame);
    ASSERT_TRUE(h);
    // The size field counts the whole frame, header and terminator included.
    EXPECT_EQ(30u, h->size);
    EXPECT_EQ(0x1234ABCDu, h->magic_1);
    EXPECT_EQ(0xABCD1234u, h->magic_2);
    EXPECT_EQ(0u, h->reserved);
    // Characters are sent as two bytes, low byte first. The length 14 must be given because the
    // text contains zero bytes, at the first of which a plain C string would end.
    EXPECT_EQ(QByteArray("g\0e\0t\0 \0i\0d\0\0\0", 14), frame.mid(16));
    EXPECT_EQ("get id", hrd_framing::binary_text(frame));
    // One byte short of a full header, so there is nothing to read yet.
    EXPECT_FALSE(hrd_framing::read_header(frame.left(15)));
    // The text ends at the first zero, at the size field's end, or at the end of the bytes.
    EXPECT_EQ("get", hrd_framing::binary_text(frame.left(22)));
    auto cut = frame;
    // Lowers the size field from 30 to 22 through its lowest byte, while all 30 bytes are still
    // present. 22 is the header plus three characters, so only "get" may come out.
    cut[0] = 22;
    EXPECT_EQ("get", hrd_framing::binary_text(cut));
    // Text framing has no header: the context goes in front in brackets and a carriage return ends
    // the command.
    EXPECT_EQ(QByteArray("[2] get frequency\r"),
              hrd_framing::text_frame(hrd_framing::context_prefix(2) + "get frequency"));
    // One correct magic number in its own place is enough, whichever of the two it is. Both values
    // in each other's places do not count.
    EXPECT_TRUE(hrd_framing::recognised({30, 0, 0xABCD1234, 0}));
    EXPECT_TRUE(hrd_framing::recognised({30, 0x1234ABCD, 0, 0}));
    EXPECT_FALSE(hrd_framing::recognised({30, 0xABCD1234, 0x1234ABCD, 0}));
    // 18 is the smallest frame possible, 16 bytes of header and the terminator of an empty text.
    // There is an upper limit too, so a corrupt size cannot make the reader wait for gigabytes.
    EXPECT_FALSE(hrd_framing::plausible_size({17, 0x1234ABCD, 0xABCD1234, 0}));
    EXPECT_TRUE(hrd_framing::plausible_size({18, 0x1234ABCD, 0xABCD1234, 0}));
    EXPECT_FALSE(hrd_framing::plausible_size({0x7fffffff, 0x1234ABCD, 0xABCD1234, 0}));
}

TEST_F(HrdTest, StartInBinaryFramingWritesInterfaceFile)
{
    auto rig = make();
    // The number 3 is expected back with the last state update, at the end of this test.
    rig->start(3);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    EXPECT_EQ(std::vector<int>{0}, rec.resolutions);
    // The raw log is compared here, radio checks included, because their place matters: from
    // vfo-count on, each command has a "get radio" directly before it. The last four commands
    // proper are the resolution test: read 14074000, tune to 14074055, read back, restore.
    EXPECT_EQ((QStringList{"get context",
                           "get id",
                           "get version",
                           "get radios",
                           "get radio",
                           "get radio",
                           "[1] get vfo-count",
                           "[1] get radio",
                           "[1] get buttons",
                           "[1] get radio",
                           "[1] get dropdowns",
                           "[1] get radio",
                           "[1] get dropdown-list {Mode}",
                           "[1] get radio",
                           "[1] get dropdown-list {Data}",
                           "[1] get radio",
                           "[1] get sliders",
                           "[1] get radio",
                           "[1] get slider-range IC-7300 AF~gain",
                           "[1] get radio",
                           "[1] get frequency",
                           "[1] get radio",
                           "[1] set frequency-hz 14074055",
                           "[1] get radio",
                           "[1] get frequency",
                           "[1] get radio",
                           "[1] set frequency-hz 14074000"}),
              fake.settled_log());
    // Every frame was binary and one connection sufficed; falling back to text would have opened a
    // second one.
    EXPECT_FALSE(fake.binary_log().contains(false));
    EXPECT_EQ(1, fake.connections());
    // Spaces inside button, dropdown and slider names appear as tildes, as in the commands, so "A
    // / B" is listed as "A~/~B". The radio names are written as the server gave them.
    EXPECT_EQ(QStringLiteral("Id: Fake HRD server\n"
                             "Version: v1.0 test\n"
                             "Radios:\n"
                             "\t1:IC-7300\n"
                             "\t2:FT-991\n"
                             "Current radio: IC-7300\n"
                             "VFO count: 2\n"
                             "Buttons: {VFO~A, VFO~B, A~/~B, Split, TX, TX~Data}\n"
                             "Dropdowns:\n"
                             "\tMode: {LSB, USB, CW, CW-R, DATA-U, DATA-L, FM, AM}\n"
                             "\tData: {Off, D1, D2}\n"
                             "Sliders:\n"
                             "\tAF~gain: {0, 255, 1}\n"),
              interface_file());
    EXPECT_TRUE(rec.last_state().online);
    // The state reported last answers the request numbered 3.
    EXPECT_EQ(3u, rec.updates.back().second);
}

TEST_F(HrdTest, TextFramingFallBack)
{
    HRDTransceiver::set_timing({30000, 1000}); // the binary try waits out its reply
    for (auto framing : {FakeHrd::Framing::text_only, FakeHrd::Framing::bad_magic}) {
        SCOPED_TRACE(int(framing));
        // Each framing gets its own server, so the logs and the connection count start from zero.
        // The rig is declared last and is thus destroyed before the recorder and the server.
        FakeHrd server;
        server.start();
        auto k = server.knobs();
        k.framing = framing;
        server.set_knobs(k);
        RigRecorder r;
        HrdProbe rig{nullptr, server.server_text(), true, RigParams::TX_audio_source_front, 0};
        r.attach(&rig);
        rig.start(1);
        ASSERT_TRUE(r.failures.empty()) << r.last_failure().toStdString();
        auto const log = server.settled_log();
        // Guards the indexing below, which would run past the end of a short log.
        ASSERT_GE(log.size(), 3);
        // The same question goes out twice: first in a binary frame, then as text on a new
        // connection once the binary reply has not been accepted.
        EXPECT_EQ("get context", log[0]);
        EXPECT_EQ("get context", log[1]);
        auto const binary = server.binary_log();
        EXPECT_TRUE(binary[0]);
        // The framing log runs parallel to the command log. Only its first entry may be binary;
        // after the fall-back the rig must not change back.
        EXPECT_FALSE(binary.mid(1).contains(true));
        EXPECT_EQ(2, server.connections());
        EXPECT_EQ(14074000u, server.panel().vfo_a); // restored after the resolution test
    }
}

TEST_F(HrdTest, OneMagicNumberIsEnough)
{
    // The same rule as for recognised(), but through a whole start: with either number zeroed the
    // rig must stay with binary frames instead of falling back to text.
    for (auto wrong_first : {true, false}) {
        knobs([wrong_first](auto &k) {
            k.magic1 = wrong_first ? 0 : 0x1234ABCD;
            k.magic2 = wrong_first ? 0xABCD1234 : 0;
        });
        // Clears what the previous round recorded, which would otherwise be taken for a result of
        // this one.
        rec = {};
        auto rig = make();
        rig->start(1);
        EXPECT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
        EXPECT_FALSE(fake.binary_log().contains(false));
        rig->stop();
    }
}

TEST_F(HrdTest, BinaryReplyInPiecesAndShortHeader)
{
    // The first piece of 10 bytes is shorter than the 16-byte header, so the reader has to go on
    // collecting before it can even learn the size of the frame.
    knobs([](auto &k) {
        k.binary_pieces = 3;
        k.first_piece_bytes = 10;
        k.piece_gap_ms = 20;
    });
    panel([](auto &p) { p.vfo_a = 7074000; });
    auto rig = started();
    rig->poll();
    // Both values come from one "get frequencies" reply, so the pieces must have been joined in
    // full and in order.
    EXPECT_EQ(7074000u, rig->state().rx_frequency);
    EXPECT_EQ(14076000u, rig->state().tx_frequency);
}

TEST_F(HrdTest, ImplausibleBinaryHeaderIsAnInvalidReply)
{
    // Both waits are made very long, so that a prompt error can only come from looking at the
    // header.
    HRDTransceiver::set_timing({30000, 60000});
    auto rig = started();
    // One size below the minimum of 18 and one far above the limit. The first must not be read as
    // a complete frame, nor may the second lead to waiting for the rest.
    for (quint32 size : {5u, 0x7fffffffu}) {
        knobs([size](auto &k) {
            // Replaces the reply bytes for this one command and leaves the others, such as the
            // radio check, to the normal reply. The size is captured by value because the server
            // keeps the callback.
            k.raw_override = [size](QString const &command, bool) -> std::optional<QByteArray> {
                if (command == "[1] get frequencies")
                    return FakeHrd::binary_frame("1-2", 0x1234ABCD, 0xABCD1234, size);
                return std::nullopt;
            };
        });
        QElapsedTimer timer;
        timer.start();
        try {
            rig->poll();
            ADD_FAILURE() << "accepted size " << size;
        } catch (std::exception const &e) {
            // The message quotes the command without its context prefix. Since poll() is called
            // directly, the host and port are not appended.
            EXPECT_STREQ("Ham Radio Deluxe sent an invalid reply to our command \"get frequencies\"", e.what());
        }
        EXPECT_LT(timer.elapsed(), 30000); // decided on the header, no waiting for more
    }
}

TEST_F(HrdTest, SocketSendsWithoutDelay)
{
    auto rig = started();
    // Works only as long as the socket is a child object of the rig. The option is read after the
    // start because it belongs to an open connection.
    auto *socket = rig->findChild<QTcpSocket *>();
    ASSERT_TRUE(socket);
    // With the option on, TCP does not hold back small packets, so short commands leave at once
    // instead of waiting for an earlier one to be acknowledged.
    EXPECT_EQ(1, socket->socketOption(QAbstractSocket::LowDelayOption).toInt());
}

TEST_F(HrdTest, RestartKeepsTheFraming)
{
    // Forces the first start to fall back to text, so that there is a finding for the restart to
    // keep.
    knobs([](auto &k) { k.framing = FakeHrd::Framing::bad_magic; });
    auto rig = started();
    rig->stop();
    EXPECT_EQ(1, rec.finished);
    // Waits for the log to come to rest before clearing it; a command still arriving from stop()
    // would otherwise appear at the head of the second log.
    fake.settled_log();
    fake.clear_log();
    rig->start(2);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    auto const log = fake.settled_log();
    // The restart goes straight to "get id" without asking for the context again.
    EXPECT_FALSE(log.contains("get context"));
    EXPECT_EQ("get id", log.value(0));
    // Two connections for the first start, binary and then text, and one for the restart. A new
    // binary attempt would make it four.
    EXPECT_EQ(3, fake.connections());
}

TEST_F(HrdTest, RadioCheckPrefixesTheCurrentRadio)
{
    // The prefix follows the number in the radio list: FT-991 is listed as 2, so its commands
    // begin with "[2]" where the other tests have "[1]".
    panel([](auto &p) { p.current_radio = "FT-991"; });
    auto rig = started();
    rig->set(rig_request(7074000), 2);
    EXPECT_EQ((QStringList{"[2] get radio", "[2] set frequency-hz 7074000"}), fake.settled_log());
    // The radio is changed behind the rig's back. The check ahead of the next command must notice
    // this, or the frequency would be sent to another radio.
    panel([](auto &p) { p.current_radio = "Other rig"; });
    fake.clear_log();
    rig->set(rig_request(7075000), 3);
    EXPECT_EQ(at_fake("Ham Radio Deluxe: rig has disappeared or changed"), rec.last_failure());
    // Only the first entry is fixed, as the rig may send more while it goes offline. The loop
    // below then makes sure that the frequency is in none of them.
    EXPECT_EQ(QStringList{"[2] get radio"}, fake.settled_log().mid(0, 1));
    for (auto const &c : fake.settled_log())
        EXPECT_FALSE(c.contains("7075000")) << c.toStdString();
}

TEST_F(HrdTest, SimpleCommandNeedsExactOk)
{
    auto rig = started();
    knobs([](auto &k) {
        // Only the case of the reply differs from what is accepted, so the comparison has to be
        // case-sensitive. Commands for which the callback returns nullopt get the normal reply.
        k.reply_override = [](QString const &command) -> std::optional<QString> {
            if (command.contains("set frequency-hz"))
                return QStringLiteral("ok");
            return std::nullopt;
        };
    });
    rig->set(rig_request(7074000), 2);
    EXPECT_EQ(at_fake("Ham Radio Deluxe didn't respond to command \"set frequency-hz 7074000\" as expected"),
              rec.last_failure());
    EXPECT_FALSE(rig->state().online);
}

TEST_F(HrdTest, NoRigFound)
{
    struct Case
    {
        QString command;
        QString reply;
    };
    // A list of nothing but separators and blanks holds no radio, and neither does a blank reply.
    // In the third case the list is normal but no radio is current.
    for (auto const &c : {Case{"get radios", " , ,"}, Case{"get radios", "   "}, Case{"get radio", ""}}) {
        knobs([c](auto &k) {
            k.reply_override = [c](QString const &command) -> std::optional<QString> {
                if (command == c.command)
                    return c.reply;
                return std::nullopt;
            };
        });
        rec = {};
        // make() and not started(), because started() would itself report the failure expected
        // here.
        auto rig = make();
        rig->start(1);
        EXPECT_EQ(at_fake("Ham Radio Deluxe: no rig found"), rec.last_failure()) << c.command.toStdString();
    }
}

TEST_F(HrdTest, InterfaceFileThatCannotBeWritten)
{
    // A plain file where the data directory should be: no directory can be created below it.
    // Unlike removed permissions, this also works when the tests run as root.
    QFile blocker{data_dir.filePath("not-a-directory")};
    ASSERT_TRUE(blocker.open(QFile::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", blocker.fileName().toLocal8Bit());
    auto rig = make();
    rig->start(1);
    // Only the beginning is compared, since the rest of the message depends on the path.
    EXPECT_TRUE(rec.last_failure().startsWith("Failed to open file \"")) << rec.last_failure().toStdString();
}

TEST_F(HrdTest, NamesWithSpacesAndModeTable)
{
    panel([](auto &p) {
        p.buttons = QStringList{"VFO A", "VFO B", "TX"};
        p.dropdowns = {{"Mode A", {"LSB", "USB", "CW", "CW-R", "DATA-U", "DATA-L"}, 1}};
    });
    auto rig = started();
    // The number at the end is the item's position in the list counted from 0: DATA-U is the fifth
    // of the six items, hence 4. The space in "Mode A" becomes a tilde. Without a "Data" dropdown
    // on this panel, one command is enough for each mode.
    std::vector<std::pair<Transceiver::MODE, QString>> const sent{{Transceiver::DIG_U, "set dropdown Mode~A DATA-U 4"},
                                                                  {Transceiver::USB, "set dropdown Mode~A USB 1"},
                                                                  {Transceiver::CW, "set dropdown Mode~A CW 2"},
                                                                  {Transceiver::CW_R, "set dropdown Mode~A CW-R 3"},
                                                                  {Transceiver::DIG_L, "set dropdown Mode~A DATA-L 5"}};
    for (auto const &[mode, command] : sent) {
        fake.clear_log();
        rig->do_mode(mode);
        EXPECT_EQ(QStringList{"[1] " + command}, commands());
    }
    // Items read back: the first row that holds the item.
    for (auto const &[item, mode] : std::vector<std::pair<int, Transceiver::MODE>>{
             {3, Transceiver::CW_R}, {1, Transceiver::USB}, {4, Transceiver::DIG_U}, {0, Transceiver::LSB}}) {
        // Moves the dropdown as an operator at the radio would, so that the mode can come only
        // from reading it back.
        panel([item](auto &p) { p.dropdowns[0].selected = item; });
        rig->poll();
        EXPECT_EQ(mode, rig->state().mode) << item;
    }
    fake.clear_log();
    try {
        // No item of this dropdown serves FSK. The error has to come before anything is sent,
        // which the empty command list confirms.
        rig->do_mode(Transceiver::FSK);
        ADD_FAILURE() << "FSK accepted";
    } catch (std::exception const &e) {
        EXPECT_STREQ("Ham Radio Deluxe: rig doesn't support mode", e.what());
    }
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(interface_file().contains("Buttons: {VFO~A, VFO~B, TX}\n"));
}

TEST_F(HrdTest, EmptyItemsKeepTheirPlace)
{
    // LSB is item 2 only if the empty item between is counted. If it were dropped, the rig would
    // send 1 and name the wrong position.
    panel([](auto &p) { p.dropdowns = {{"Mode", {"USB", "", "LSB"}, 0}}; });
    auto rig = started();
    rig->do_mode(Transceiver::LSB);
    EXPECT_EQ(QStringList{"[1] set dropdown Mode LSB 2"}, commands());
    EXPECT_TRUE(interface_file().contains("\tMode: {USB, , LSB}\n"));
}

TEST_F(HrdTest, DropdownAndButtonReplies)
{
    auto rig = started();
    // The callback holds these by reference, so each case only assigns a new reply and need not
    // set the knobs again.
    QString dropdown_reply, button_reply;
    knobs([&](auto &k) {
        k.reply_override = [&](QString const &command) -> std::optional<QString> {
            if (command == "[1] get dropdown-text {Mode}")
                return dropdown_reply;
            if (command == "[1] get button-select TX")
                return button_reply;
            return std::nullopt;
        };
    });
    // The reply must name the dropdown and then an item it holds; blanks around the item are
    // ignored. "USB" without the name, an empty reply and an unknown item all give -1 and no
    // exception.
    for (auto const &[reply, index] : std::vector<std::pair<QString, int>>{
             {"Mode: USB ", 1}, {"Mode:CW-R", 3}, {"USB", -1}, {"", -1}, {"Mode: XYZ", -1}}) {
        dropdown_reply = reply;
        EXPECT_EQ(index, rig->get_dropdown(0)) << reply.toStdString();
    }
    button_reply = "1";
    // 4 is the position of "TX" among the standard buttons: VFO A, VFO B, A / B, Split, TX.
    EXPECT_TRUE(rig->is_button_checked(4));
    button_reply = "0";
    EXPECT_FALSE(rig->is_button_checked(4));
    // Only "1" and "0" are valid button states. Anything else is an error and not taken as
    // unchecked.
    button_reply = "2";
    try {
        rig->is_button_checked(4);
        ADD_FAILURE() << "reply 2 accepted";
    } catch (std::exception const &e) {
        EXPECT_STREQ("Ham Radio Deluxe didn't respond as expected", e.what());
    }
    // -1 is the index of a button the radio does not have; it counts as unchecked.
    EXPECT_FALSE(rig->is_button_checked(-1));
}

TEST_F(HrdTest, DataButtonOnlyOnRadiosNamedIC)
{
    // The two names differ only in case. The lower-case one must not get the "Data" button, so the
    // prefix is compared case-sensitively.
    for (auto const &name : {QStringLiteral("IC-7300"), QStringLiteral("ic-7300")}) {
        panel([&](auto &p) {
            p.radios = {{1, name}};
            p.current_radio = name;
            p.buttons = QStringList{"Data", "TX"};
            // With neither a DATA-U item nor a "Data" dropdown, DIG_U is set as USB, and the
            // button is what remains to turn data on.
            p.dropdowns = {{"Mode", {"LSB", "USB"}, 1}};
        });
        rec = {};
        auto rig = started();
        rig->do_mode(Transceiver::DIG_U);
        auto const expected = name.startsWith("IC")
                                  ? QStringList{"[1] set dropdown Mode USB 1", "[1] set button-select Data 1"}
                                  : QStringList{"[1] set dropdown Mode USB 1"};
        EXPECT_EQ(expected, commands()) << name.toStdString();
        rig->stop();
    }
}

TEST_F(HrdTest, ResolutionProbes)
{
    struct Case
    {
        quint64 step;
        bool nearest;
        int code;
        bool second;
    };
    // With a step of 10 and rounding to nearest, 14074055 reads back as 14074060; the second
    // probe, 14074051, gives 14074050 and so code 1. With a step of 20 both probes read back as
    // 14074060, which gives code 2. With a step of 100 the first reads back as 14074100, so code 2
    // is settled without a second probe.
    for (auto const &c : {Case{1, false, 0, false}, Case{10, true, 1, true}, Case{20, true, 2, true},
                          Case{100, true, 2, false}, Case{10, false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.step << (c.nearest ? " nearest" : " truncate"));
        knobs([&](auto &k) {
            k.tuning_step = c.step;
            k.round_nearest = c.nearest;
        });
        // The probe frequencies are derived from the current one, so each round has to begin at
        // the same place.
        panel([](auto &p) { p.vfo_a = 14074000; });
        fake.clear_log();
        rec = {};
        auto rig = make();
        rig->start(1);
        EXPECT_EQ(std::vector<int>{c.code}, rec.resolutions);
        QStringList probes;
        for (auto const &command : commands())
            if (command.contains("set frequency-hz"))
                probes << command.mid(4);
        // Whatever the outcome, the last command puts the original frequency back.
        auto const expected = c.second ? QStringList{"set frequency-hz 14074055", "set frequency-hz 14074051",
                                                     "set frequency-hz 14074000"}
                                       : QStringList{"set frequency-hz 14074055", "set frequency-hz 14074000"};
        EXPECT_EQ(expected, probes);
    }
    // A last digit other than 0 already shows that the radio resolves single hertz, so code 0 is
    // given without touching the tuning.
    panel([](auto &p) { p.vfo_a = 14074005; });
    knobs([](auto &k) { k.tuning_step = 1; });
    fake.clear_log();
    rec = {};
    auto rig = make();
    rig->start(1);
    EXPECT_EQ(std::vector<int>{0}, rec.resolutions);
    for (auto const &command : commands())
        EXPECT_FALSE(command.contains("set frequency-hz")) << command.toStdString();
}

TEST_F(HrdTest, SingleVfoRigIsReadOnBothVfos)
{
    panel([](auto &p) {
        // With one VFO the rig can read only the selected one. It has to select B, read it and go
        // back to A, which start() does without a call to poll().
        p.vfo_count = "1";
        p.vfo_a = 7074000;
        p.vfo_b = 14074000;
        p.dropdowns[0].selected = 1;
    });
    auto rig = make();
    rig->start(1);
    ASSERT_TRUE(rec.failures.empty()) << rec.last_failure().toStdString();
    EXPECT_EQ(7074000u, rig->state().rx_frequency);
    EXPECT_EQ(14074000u, rig->state().tx_frequency);
    EXPECT_EQ(Transceiver::USB, rig->state().mode);
    auto const log = commands();
    auto const b = log.indexOf("[1] set button-select VFO~B 1");
    auto const a = log.indexOf("[1] set button-select VFO~A 1");
    // indexOf() gives -1 for a missing command. With b known to be found, the next check proves
    // both that A was selected and that this came after B.
    ASSERT_GE(b, 0);
    EXPECT_GT(a, b);
    EXPECT_TRUE(fake.button("VFO A"));
}

TEST_F(HrdTest, TuningWhileReceivingOnB)
{
    // Receives on B and transmits on A, the reverse of the usual arrangement.
    fake.set_panel(vfo_tx_panel(true, false));
    auto rig = started();
    rig->poll(); // works out that reception is on VFO B and split is on
    EXPECT_EQ(Transceiver::TransceiverState::on, rig->state().split);
    EXPECT_EQ(14074000u, rig->state().rx_frequency);
    fake.clear_log();
    rig->set(rig_request(14074500), 2);
    // The command sets both VFOs at once, A first. The rig therefore reads the pair and sends
    // 7074000 for A back unchanged; otherwise tuning the receiver would move the transmit
    // frequency.
    EXPECT_EQ((QStringList{"[1] get frequencies", "[1] set frequencies-hz 7074000 14074500"}), commands());
    EXPECT_EQ(14074500u, fake.panel().vfo_b);
}

TEST_F(HrdTest, TuningWithAndWithoutMode)
{
    auto rig = started();
    rig->set(rig_request(7074000), 2);
    EXPECT_EQ(QStringList{"[1] set frequency-hz 7074000"}, commands());
    fake.clear_log();
    rig->set(rig_request(7075000, 0, Transceiver::USB), 3);
    // The mode goes out before the frequency, and USB also turns the "Data" dropdown off, so that
    // no data mode lingers from before.
    EXPECT_EQ(
        (QStringList{"[1] set dropdown Mode USB 1", "[1] set dropdown Data Off 0", "[1] set frequency-hz 7075000"}),
        commands());
    fake.clear_log();
    rig->do_mode(Transceiver::CW); // split off: the receive side only
    EXPECT_EQ((QStringList{"[1] set dropdown Mode CW 2", "[1] set dropdown Data Off 0"}), commands());
    fake.clear_log();
    rig->do_mode(Transceiver::DIG_U); // the highest item of the data row
    EXPECT_EQ((QStringList{"[1] set dropdown Mode DATA-U 4", "[1] set dropdown Data D1 1"}), commands());
}

TEST_F(HrdTest, SplitButton)
{
    auto rig = started();
    rig->set(rig_request(14074000, 14076000), 2);
    EXPECT_TRUE(fake.button("Split"));
    EXPECT_EQ(Transceiver::TransceiverState::on, rig->state().split);
    fake.clear_log();
    // A transmit frequency of 0 asks for operation without split, and the reported transmit
    // frequency returns to 0 with it.
    rig->set(rig_request(14074000, 0), 3);
    EXPECT_EQ(QStringList{"[1] set button-select Split 0"}, commands().filter("set "));
    EXPECT_FALSE(fake.button("Split"));
    EXPECT_EQ(Transceiver::TransceiverState::off, rig->state().split);
    EXPECT_EQ(0u, rig->state().tx_frequency);
}

TEST_F(HrdTest, SplitThroughTransmitVfoButtons)
{
    fake.set_panel(vfo_tx_panel(false, true)); // receiving on A, already transmitting on B
    auto rig = started();
    rig->set(rig_request(7074000, 7076000), 2);
    // TX B is already on, so only the frequencies may change. The button states are read first and
    // not pressed again.
    EXPECT_TRUE(commands().filter("set button-select").isEmpty()) << commands().join('\n').toStdString();
    EXPECT_EQ(7076000u, fake.panel().vfo_b);
    EXPECT_EQ(Transceiver::TransceiverState::on, rig->state().split);

    fake.set_panel(vfo_tx_panel(false, false)); // transmitting on A: switch TX B on
    fake.clear_log();
    rig->set(rig_request(7074000, 7077000), 3);
    // The rig still believes it is in split from the request before, yet it must look at the
    // buttons again and press TX B because the panel has changed. The receiving VFO is selected
    // before the transmit button.
    EXPECT_EQ((QStringList{"[1] set frequencies-hz 7074000 7077000", "[1] set button-select VFO~A 1",
                           "[1] set button-select TX~B 1"}),
              commands().filter("set "));
    EXPECT_TRUE(fake.button("TX B"));
    fake.clear_log();
    rig->set(rig_request(7074000, 0), 4); // split off: transmit on the receiving VFO
    EXPECT_EQ((QStringList{"[1] set button-select VFO~A 1", "[1] set button-select TX~A 1"}),
              commands().filter("set "));
    EXPECT_TRUE(fake.button("TX A"));
}

TEST_F(HrdTest, ModeWhileSplitReachesTheTransmitSide)
{
    QStringList const modes{"LSB", "USB", "CW"};
    struct Case
    {
        char const *way;
        QStringList buttons;
        QList<FakeHrd::Dropdown> dropdowns;
        QMap<QString, bool> checked;
        QStringList expected;
    };
    // Each case offers one way to reach the transmit side. Where the radio has only one mode
    // dropdown, the rig sets the mode, selects the other side, sets it again and must go back, or
    // the operator would be left listening on the transmit side. With a second mode dropdown no
    // selecting is needed.
    std::vector<Case> const cases{
        {"sub mode dropdown",
         {"Split", "TX"},
         {{"Mode A", modes, 1}, {"Mode B", modes, 1}},
         {},
         {"set dropdown Mode~A CW 2", "set dropdown Mode~B CW 2"}},
        {"receiver buttons",
         {"RX A", "RX B", "Split", "TX B"},
         {{"Mode", modes, 1}},
         {{"RX A", true}},
         {"set dropdown Mode CW 2", "set button-select RX~B 1", "set dropdown Mode CW 2", "set button-select RX~A 1",
          "set button-select TX~B 1"}},
        {"receiver buttons, receiving on B",
         {"RX A", "RX B", "Split"},
         {{"Mode", modes, 1}},
         {{"RX B", true}},
         {"set dropdown Mode CW 2", "set button-select RX~A 1", "set dropdown Mode CW 2", "set button-select RX~B 1"}},
        {"receiver dropdown",
         {"Split"},
         {{"Mode", modes, 1}, {"Receiver", {"RX / Off", "Mute / RX"}, 0}},
         {},
         {"set dropdown Mode CW 2", "set dropdown Receiver Mute~/~RX 1", "set dropdown Mode CW 2",
          "set dropdown Receiver RX~/~Off 0"}},
        {"VFO buttons",
         {"VFO A", "VFO B", "Split"},
         {{"Mode", modes, 1}},
         {{"VFO A", true}},
         {"set dropdown Mode CW 2", "set button-select VFO~B 1", "set dropdown Mode CW 2",
          "set button-select VFO~A 1"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.way);
        // All three fields are replaced, so the split button left on by the previous round is off
        // again.
        panel([&](auto &p) {
            p.buttons = c.buttons;
            p.dropdowns = c.dropdowns;
            p.checked = c.checked;
        });
        rec = {};
        auto rig = started();
        rig->set(rig_request(14074000, 14076000), 2); // split on through the split button
        ASSERT_EQ(Transceiver::TransceiverState::on, rig->state().split) << rec.last_failure().toStdString();
        fake.clear_log();
        rig->do_mode(Transceiver::CW);
        QStringList sent;
        for (auto const &command : commands().filter("set "))
            sent << command.mid(4);
        EXPECT_EQ(c.expected, sent);
        rig->stop();
    }
}

TEST_F(HrdTest, TransmitFrequencyWithMode)
{
    QStringList const modes{"LSB", "USB", "CW"};
    struct Case
    {
        char const *way;
        QString vfo_count;
        QStringList buttons;
        QMap<QString, bool> checked;
        QStringList expected;
    };
    // The mode is wanted on the transmit side only, so it appears once, between selecting B and
    // going back to A. With two VFOs both frequencies go out in one command afterwards; with one,
    // the frequency has to be set while B is selected. Split comes last in both cases.
    std::vector<Case> const cases{
        {"receiver buttons",
         "2",
         {"RX A", "RX B", "Split"},
         {{"RX A", true}},
         {"set button-select RX~B 1", "set dropdown Mode CW 2", "set button-select RX~A 1",
          "set frequencies-hz 14074000 14076000", "set button-select Split 1"}},
        {"single VFO",
         "1",
         {"VFO A", "VFO B", "Split"},
         {{"VFO A", true}},
         {"set button-select VFO~B 1", "set frequency-hz 14076000", "set dropdown Mode CW 2",
          "set button-select VFO~A 1", "set button-select Split 1"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.way);
        panel([&](auto &p) {
            p.vfo_count = c.vfo_count;
            p.buttons = c.buttons;
            p.dropdowns = {{"Mode", modes, 1}};
            p.checked = c.checked;
            // Both VFOs start on the same frequency, so the check on B below can hold only if B
            // was really tuned.
            p.vfo_a = p.vfo_b = 14074000;
        });
        rec = {};
        auto rig = started();
        rig->do_tx_frequency(14076000, Transceiver::CW, false);
        QStringList sent;
        for (auto const &command : commands().filter("set "))
            sent << command.mid(4);
        EXPECT_EQ(c.expected, sent);
        EXPECT_EQ(14076000u, rig->state().tx_frequency);
        EXPECT_EQ(Transceiver::TransceiverState::on, rig->state().split);
        EXPECT_EQ(14076000u, fake.panel().vfo_b);
        rig->stop();
    }
}

TEST_F(HrdTest, SplitDropdownThatCannotBeReadIsSkipped)
{
    // Leaves the dropdown as the only way to split, with no button the rig could read in its
    // place.
    panel([](auto &p) {
        p.buttons = QStringList{"TX"};
        p.dropdowns.append({"Split", {"Off", "On"}, 0});
    });
    auto rig = started();
    // Set after the start, so the dropdown reads normally at first and then gives an item that is
    // not in its list.
    knobs([](auto &k) {
        k.reply_override = [](QString const &command) -> std::optional<QString> {
            if (command == "[1] get dropdown-text {Split}")
                return QStringLiteral("Split: Maybe");
            return std::nullopt;
        };
    });
    rig->poll();
    // The first poll has to ask, as this is how the rig learns that the reply is of no use. The
    // two polls that follow must leave the question out.
    EXPECT_TRUE(commands().contains("[1] get dropdown-text {Split}"));
    fake.clear_log();
    rig->poll();
    rig->poll();
    EXPECT_FALSE(commands().contains("[1] get dropdown-text {Split}"));
    // An empty callback gives the normal replies back.
    knobs([](auto &k) { k.reply_override = nullptr; });
    rig->set(rig_request(14074000, 14076000), 2); // setting still works through the dropdown
    EXPECT_EQ("On", fake.dropdown_text("Split"));
}

TEST_F(HrdTest, CatPtt)
{
    struct Case
    {
        QStringList buttons;
        RigParams::TXAudioSource source;
        QString key;
    };
    // The data button is used only if the audio comes from the rear and the radio has such a
    // button. In the third case it is missing, and the rig falls back to plain "TX".
    std::vector<Case> const cases{
        {{"TX", "TX Data"}, RigParams::TX_audio_source_rear, "[1] set button-select TX~Data 1"},
        {{"TX", "TX Data"}, RigParams::TX_audio_source_front, "[1] set button-select TX 1"},
        {{"TX"}, RigParams::TX_audio_source_rear, "[1] set button-select TX 1"},
    };
    for (auto const &c : cases) {
        panel([&](auto &p) {
            p.buttons = c.buttons;
            p.checked.clear();
        });
        rec = {};
        auto rig = started(true, c.source);
        rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
        // The filter would let through reads of buttons as well, so a single entry shows that
        // keying is one command without a query.
        EXPECT_EQ(QStringList{c.key}, commands().filter("button-select")) << c.key.toStdString();
        EXPECT_TRUE(rig->state().ptt);
        rig->stop();
    }
}

TEST_F(HrdTest, KeyingWithoutPttButtonFailsReleaseStaysSilent)
{
    panel([](auto &p) { p.buttons = QStringList{"VFO A", "VFO B"}; });
    auto rig = started();
    rig->stop(); // releases PTT on the way: no button, no error
    EXPECT_EQ(1, rec.finished);
    EXPECT_TRUE(rec.failures.empty());
    rig->start(2);
    // Keying, unlike releasing, must not fail quietly: the program would believe it was
    // transmitting.
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 3);
    EXPECT_EQ(at_fake("Ham Radio Deluxe: button not available"), rec.last_failure());
    EXPECT_FALSE(rig->state().ptt);
}

TEST_F(HrdTest, PttThroughPttRig)
{
    auto ptt = std::make_unique<PttRigDouble>();
    // Ownership moves to the rig below; this pointer is valid only while that rig lives.
    auto *ptt_rig = ptt.get();
    auto rig = started(false, RigParams::TX_audio_source_front, std::move(ptt));
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    rig->set(rig_request(14074000, 0, Transceiver::UNK, false), 3);
    EXPECT_EQ((std::vector<bool>{true, false}), ptt_rig->ptt_requests);
    // With CAT PTT off, no TX button may be touched; both requests went to the PTT rig.
    EXPECT_TRUE(commands().filter("TX").isEmpty());
    ptt_rig->fail_ptt = true;
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 4);
    // An error of the PTT rig is reported as one of this rig, with this rig's address, and takes
    // it offline.
    EXPECT_EQ(at_fake("PTT line did not switch"), rec.last_failure());
    EXPECT_FALSE(rig->state().online);

    rec = {};
    auto failing = std::make_unique<PttRigDouble>();
    failing->fail_start = true;
    // make() again, since this start must fail: without its PTT rig the whole rig cannot start.
    auto other = make(false, RigParams::TX_audio_source_front, std::move(failing));
    other->start(1);
    EXPECT_EQ(at_fake("PTT port cannot be opened"), rec.last_failure());
}

TEST_F(HrdTest, SingleVfoPollWhileTransmitting)
{
    panel([](auto &p) {
        p.vfo_count = "1";
        p.buttons = QStringList{"TX"};
    });
    auto rig = started();
    rig->set(rig_request(14074000, 0, Transceiver::UNK, true), 2);
    ASSERT_TRUE(rig->state().ptt);
    fake.clear_log();
    rig->poll();
    // Reading both VFOs of such a radio can mean switching between them, which must not happen
    // during transmission. commands() leaves out the radio checks, so these may still occur.
    EXPECT_TRUE(commands().isEmpty()) << commands().join('\n').toStdString();
    rig->set(rig_request(14074000, 0, Transceiver::UNK, false), 3);
    fake.clear_log();
    rig->poll();
    // Polling resumes after the release, with "get frequency" for the selected VFO in place of
    // "get frequencies".
    EXPECT_EQ((QStringList{"[1] get frequency", "[1] get dropdown-text {Mode}", "[1] get dropdown-text {Data}"}),
              commands());
}

TEST_F(HrdTest, PollDumpOnlyWithDebugOutput)
{
    auto rig = started();
    rig->poll();
    // The baseline with debug output off: only what the state needs is asked.
    auto const quiet_poll = commands();
    EXPECT_EQ((QStringList{"[1] get button-select Split", "[1] get frequencies", "[1] get dropdown-text {Mode}",
                           "[1] get dropdown-text {Data}"}),
              quiet_poll);
    QLoggingCategory::setFilterRules("hrdtransceiver.zel.debug=true");
    fake.clear_log();
    rig->poll();
    // The filter rules hold for the whole process and have to be cleared for the tests that
    // follow.
    QLoggingCategory::setFilterRules("");
    auto const dump_poll = commands();
    EXPECT_GT(dump_poll.size(), quiet_poll.size());
    // The dump comes ahead of the normal queries and asks for every button, beginning with the
    // first.
    EXPECT_EQ("[1] get button-select VFO~A", dump_poll.value(0));
    EXPECT_TRUE(dump_poll.contains("[1] get button-select TX~Data"));
}

TEST_F(HrdTest, FrequenciesReplyWithOnePartIsAnError)
{
    auto rig = started();
    knobs([](auto &k) {
        k.reply_override = [](QString const &command) -> std::optional<QString> {
            if (command == "[1] get frequencies")
                return QStringLiteral("14074000");
            return std::nullopt;
        };
    });
    try {
        rig->poll();
        ADD_FAILURE() << "one frequency accepted";
    } catch (std::exception const &e) {
        EXPECT_STREQ("Ham Radio Deluxe didn't respond to command \"get frequencies\" as expected", e.what());
    }
}

TEST_F(HrdTest, SilentServerTimesOut)
{
    auto rig = started();
    // Shortened only after the start, which still ran with the normal waits.
    HRDTransceiver::set_timing({30000, 150});
    // A count of -1 silences the server for good, so retrying does not help.
    knobs([](auto &k) { k.silent_replies = -1; });
    try {
        rig->poll();
        ADD_FAILURE() << "no time-out";
    } catch (std::exception const &e) {
        // The command named is the radio check, as it goes out before the first query of the poll.
        EXPECT_STREQ("Ham Radio Deluxe retries exhausted sending command \"get radio\"", e.what());
    }
}

TEST_F(HrdTest, PollTimerTakesRigOfflineOnError)
{
    // Built by hand because make() passes 0 as the last argument; with 1 the rig polls by itself.
    auto rig = std::make_unique<HrdProbe>(nullptr, fake.server_text(), true, RigParams::TX_audio_source_front, 1);
    rec.attach(rig.get());
    rig->start(1);
    ASSERT_TRUE(rec.failures.empty());
    panel([](auto &p) { p.current_radio = "Gone"; });
    // Runs the event loop until the timer has fired and the check has failed. No test code calls
    // poll() here, so the error must come out as a recorded failure and not as an exception.
    EXPECT_TRUE(qvtest::waitFor([&] { return !rec.failures.empty(); }));
    EXPECT_EQ(at_fake("Ham Radio Deluxe: rig has disappeared or changed"), rec.last_failure());
    EXPECT_FALSE(rig->state().online);
}

} // namespace
