// Replies from the rig-control programs are outside input: random, truncated and malformed
// replies must end in a clean error (rig offline) or a sane reading, never a crash or a hang.
#include "DXLabSuiteCommanderText.h"
#include "DXLabSuiteCommanderTransceiver.h"
#include "HRDFraming.h"
#include "HRDTransceiver.h"
#include "netrig_support.h"
#include "support/fake_commander.h"
#include "support/fake_hrd.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

using namespace qvtest;

namespace {

// Feeds random input first straight into the Commander and HRD parsers, then through fake servers
// into live rigs. In the server tests each of the 60 sessions has its own seeded Garbage, shared
// by the reply hook, which decides whether and how to spoil a reply, and the test loop, which
// draws its next command from it; a mutex lets the two run on different threads. A session starts
// a rig and sends commands until it goes offline or the limit is reached. Spoiled replies get
// rarer as the seed rises, so that both failed and unfailed sessions are expected.
class Garbage
{
public:
    explicit Garbage(unsigned seed) : rng{seed} {}

    // Gives 0 to n - 1, so n must be at least 1; pick(2) serves as a coin toss.
    int pick(int n)
    {
        QMutexLocker lock{&mutex};
        return std::uniform_int_distribution<int>{0, n - 1}(rng);
    }
    // Never empty, unlike text(), and may contain zero bytes.
    QByteArray bytes(int max_length)
    {
        QMutexLocker lock{&mutex};
        QByteArray b(std::uniform_int_distribution<int>{1, max_length}(rng), '\0');
        // Drawn as int and then converted, since the standard distribution does not support char.
        for (auto &c : b)
            c = char(std::uniform_int_distribution<int>{0, 255}(rng));
        return b;
    }
    QString text(int max_length)
    {
        // Digits, separators and tag brackets make near-valid replies likely. The last three
        // characters strain the decoding: the replacement character, an unpaired surrogate, which
        // has no valid UTF-8 form, and one that takes two bytes in UTF-8.
        static QString const alphabet =
            QStringLiteral("0123456789,.-:<>{}[] ~ABCDEFONFFabc\r\n") + QChar{0xFFFD} + QChar{0xD800} + QChar{0x00E9};
        QMutexLocker lock{&mutex};
        QString t;
        auto const n = std::uniform_int_distribution<int>{0, max_length}(rng);
        for (int i = 0; i < n; ++i)
            t += alphabet[std::uniform_int_distribution<int>{0, int(alphabet.size()) - 1}(rng)];
        return t;
    }
    // A copy cut short at a random place (at least one byte kept).
    QByteArray cut(QByteArray const &b)
    {
        // A single byte cannot be shortened, and pick(0) would ask for an empty range.
        if (b.size() < 2)
            return b;
        // From 5 bytes pick(4) gives 0 to 3, so 1 to 4 bytes remain and at least one is lost.
        // pick() takes the lock itself; holding it here as well would deadlock, as QMutex is not
        // recursive.
        return b.left(1 + pick(int(b.size()) - 1));
    }

private:
    QMutex mutex;
    std::mt19937 rng;
};

// Makes poll() public so that the test decides when a poll happens.
class CommanderProbe : public DXLabSuiteCommanderTransceiver
{
public:
    using DXLabSuiteCommanderTransceiver::DXLabSuiteCommanderTransceiver;
    using DXLabSuiteCommanderTransceiver::poll;
};

class HrdProbe : public HRDTransceiver
{
public:
    using HRDTransceiver::HRDTransceiver;
    using HRDTransceiver::poll;
};

// After every command the rig is either online without a new failure, or offline with one.
template <typename Rig>
void check_outcome(Rig const &rig, RigRecorder const &rec, std::size_t failures_before)
{
    // Compares counts because the recorder keeps the failures of the whole session.
    if (rec.failures.size() > failures_before) {
        EXPECT_FALSE(rig.state().online);
        EXPECT_FALSE(rec.last_failure().isEmpty());
    }
}

TEST(NetrigFuzz, TextParsersTakeAnyInput)
{
    // The fixed seed repeats the same inputs on every run of a build.
    Garbage g{20261221};
    QLocale const english{QLocale::English, QLocale::UnitedStates};
    for (int i = 0; i < 20000; ++i) {
        auto const t = g.text(24);
        if (auto f = commander_text::string_to_frequency(t, english)) {
            EXPECT_LT(*f, std::numeric_limits<Radio::Frequency>::max());
        }
        // The results are ignored here; the calls only have to return.
        commander_text::reply_complete(t);
        commander_text::reply_value(t);
        auto const b = g.bytes(64);
        if (auto h = hrd_framing::read_header(b)) {
            // Counts 16 bytes of header and two bytes per character: 64 bytes can hold at most 24
            // characters.
            EXPECT_LE(hrd_framing::binary_text(b).size(), (b.size() - 16) / 2);
        }
        auto const frame = hrd_framing::binary_frame(t);
        // The expected text ends at the first zero character. text() never produces one, so the
        // whole string must come back, unpaired surrogates included.
        EXPECT_EQ(t.section(QChar{0}, 0, 0), hrd_framing::binary_text(frame));
        hrd_framing::binary_text(g.cut(frame));
    }
}

TEST(NetrigFuzz, CommanderWithBadReplies)
{
    use_english_numbers();
    DXLabSuiteCommanderTransceiver::set_timing({1000, 25, 0});
    FakeCommander fake;
    ASSERT_NE(0, fake.start());
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Shared with the hook, which stays installed in the fake after this pass of the loop has
        // ended.
        auto g = std::make_shared<Garbage>(seed);
        // One reply in rate is spoiled: one in 5 for seed 1, one in 182 for seed 60.
        auto const rate = 2 + 3 * seed; // from often to rarely
        auto k = fake.knobs();
        k.reply_override = [g, rate](QString const &name) -> std::optional<QByteArray> {
            // Maps a command to the tag of its reply. Being const, the map gives an empty string
            // for other commands and is not changed by the look-up.
            static QMap<QString, QString> const tags{{"CmdGetFreq", "CmdFreq"},
                                                     {"CmdGetTXFreq", "CmdTXFreq"},
                                                     {"CmdSendSplit", "CmdSplit"},
                                                     {"CmdSendMode", "CmdMode"},
                                                     {"CmdSendTx", "CmdTX"}};
            if (g->pick(int(rate)))
                return std::nullopt;
            // Four kinds of damage: raw bytes, a good reply cut short, a random value in a
            // well-formed reply, and a stated length that need not fit the text, such as
            // <CmdFreq:27>abc.
            switch (g->pick(4)) {
            case 0:
                return g->bytes(40);
            case 1:
                return g->cut(FakeCommander::reply(tags[name], "14,074.000"));
            case 2:
                return FakeCommander::reply(tags[name], g->text(12));
            default:
                return QStringLiteral("<%1:%2>%3").arg(tags[name]).arg(g->pick(30)).arg(g->text(8)).toUtf8();
            }
        };
        fake.set_knobs(k);
        RigRecorder rec;
        // Called directly on the test thread, so the outcome can be checked as soon as a call
        // returns. Declared after the recorder, the rig is destroyed first and its signals never
        // meet a dead receiver.
        CommanderProbe rig{nullptr, fake.server_text(), true, 0};
        rec.attach(&rig);
        rig.start(1);
        check_outcome(rig, rec, 0);
        // At most six commands, fewer if the rig goes offline. About one in three is a set(), the
        // others are polls.
        for (unsigned n = 2; n < 8 && rig.state().online; ++n) {
            auto const before = rec.failures.size();
            switch (g->pick(3)) {
            case 0:
                rig.set(rig_request(1000000 + g->pick(50000000), g->pick(2) ? 14076000 : 0,
                                    Transceiver::MODE(g->pick(12)), g->pick(2)),
                        n);
                check_outcome(rig, rec, before);
                break;
            default:
                try {
                    // Called from here, poll() may throw straight into the test. An error with a
                    // message is accepted, and the session goes on as long as the rig is online.
                    rig.poll();
                } catch (std::exception const &e) {
                    EXPECT_NE(std::string{}, e.what());
                }
            }
        }
        // Adds at most 1 per session however many failures it had, so the total can be compared
        // with 60.
        failures += int(!rec.failures.empty());
        rig.stop();
    }
    EXPECT_GT(failures, 0);  // the garbage did reach the rig
    EXPECT_LT(failures, 60); // and some sessions got past start-up
    std::cout << "Commander: 60 sessions, " << failures << " ended in a failure, " << timer.elapsed() << " ms\n";
    DXLabSuiteCommanderTransceiver::set_timing({});
}

TEST(NetrigFuzz, HrdWithBadReplies)
{
    QTemporaryDir data_dir;
    qputenv("XDG_DATA_HOME", data_dir.path().toLocal8Bit());
    HRDTransceiver::set_timing({1000, 25});
    FakeHrd fake;
    ASSERT_NE(0, fake.start());
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto g = std::make_shared<Garbage>(seed);
        // One reply in 8 is spoiled for seed 1, one in 244 for seed 60.
        auto const rate = 4 + 4 * seed; // from often to rarely
        auto k = fake.knobs();
        k.raw_override = [g, rate](QString const &, bool binary) -> std::optional<QByteArray> {
            if (g->pick(int(rate)))
                return std::nullopt;
            auto const text = g->text(30);
            // Cases 1 and 2 keep to the expected kind of reply, cut short or with random text.
            // Cases 3 and 4 send a binary frame even where plain text is expected, and the default
            // sends bare text even where a frame is expected.
            switch (g->pick(6)) {
            case 0:
                return g->bytes(48);
            case 1:
                return g->cut(binary ? FakeHrd::binary_frame(text) : text.toUtf8());
            case 2:
                return binary ? FakeHrd::binary_frame(text) : text.toUtf8();
            case 3:
                // The last argument is a random number from 0 to 1048575 that has no relation to
                // the size of the text.
                return FakeHrd::binary_frame(text, 0x1234ABCD, 0xABCD1234, quint32(g->pick(1 << 20)));
            case 4:
                return FakeHrd::binary_frame(text, quint32(g->pick(4)), 0xABCD1234);
            default:
                return QByteArray{"OK"};
            }
        };
        fake.set_knobs(k);
        RigRecorder rec;
        HrdProbe rig{nullptr, fake.server_text(), true, RigParams::TX_audio_source_front, 0};
        rec.attach(&rig);
        rig.start(1);
        check_outcome(rig, rec, 0);
        // At most four commands here, with a coin toss between set() and poll().
        for (unsigned n = 2; n < 6 && rig.state().online; ++n) {
            auto const before = rec.failures.size();
            if (g->pick(2)) {
                rig.set(rig_request(1000000 + g->pick(50000000), g->pick(2) ? 14076000 : 0,
                                    Transceiver::MODE(g->pick(12)), g->pick(2)),
                        n);
                check_outcome(rig, rec, before);
            } else {
                try {
                    rig.poll();
                } catch (std::exception const &e) {
                    EXPECT_NE(std::string{}, e.what());
                }
            }
        }
        failures += int(!rec.failures.empty());
        rig.stop();
    }
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 60);
    std::cout << "HRD: 60 sessions, " << failures << " ended in a failure, " << timer.elapsed() << " ms\n";
    HRDTransceiver::set_timing({});
}

} // namespace
