// Frames from the air are outside input: seeded random 72-bit frames with any frame-type bits,
// and frames the framing builds from random callsigns, groups, compound callsigns ("<....>"),
// wrong or cut checksums and empty texts, at random offsets and submodes (a few invalid ones),
// with random clock steps (back too), activity-chain passes, pass ends, clears and band caches.
// The window must not crash; rows hold at most 200 records; no buffer outlives 91 s of silence;
// every receive-text binding names an existing block; a replay gives the same state.
#include "ZELSubmode.h"
#include "support/receive_fixture.h"
#include "ui_mainwindow.h"

#include <QCryptographicHash>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <random>

using qvtest::ReceiveFixture;

namespace {

// Holds exactly 64 characters, so an index drawn modulo 64 reaches each of them and never the
// terminating zero. Changing its length means changing the modulus in randomFrame too.
const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";

// Twelve characters with 64 choices each, 6 bits apiece, cover the full 72 bits of a frame.
QString randomFrame(std::mt19937_64 &rng)
{
    QString s;
    for (int i = 0; i < 12; ++i)
        s += QLatin1Char(kAlphabet[rng() % 64]);
    return s;
}

// One to three letters follow the prefix and digit, as in "VE7QX"; one draw in eight appends "/P"
// and another puts "VE3/" in front, which brings in the compound forms.
QString randomCall(std::mt19937_64 &rng)
{
    static const QStringList prefixes{"K", "W", "N", "VE", "G", "DL", "JA", "VK", "ZL", "PY"};
    QString c = prefixes.at(qsizetype(rng() % prefixes.size())) + QString::number(rng() % 10);
    for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i)
        c += QLatin1Char(char('A' + rng() % 26));
    switch (rng() % 8) {
    case 0:
        return c + "/P";
    case 1:
        return "VE3/" + c;
    default:
        return c;
    }
}

QString randomText(std::mt19937_64 &rng, QString const &to)
{
    // The empty entry yields doubled or trailing spaces, and "<b>&" carries markup characters into
    // the receive text. With no words drawn at all, the message is just the address.
    static const QStringList words{"HELLO", "SNR?", "MSG",    "GRID?",    "QUERY MSGS", "ACK",          "HB", "CQ",
                                   "INFO?", "73",   "STATUS", "HEARING?", "<b>&",       "TNX FER CALL", "",   "AGN?"};
    QString t = to;
    for (int i = 0, n = int(rng() % 5); i < n; ++i)
        t += " " + words.at(qsizetype(rng() % words.size()));
    return t;
}

// Every random choice of a run comes from the one generator here, so the seed fixes the whole
// sequence. Adding, removing or reordering a single draw changes everything that follows it.
struct Harness
{
    ReceiveFixture r;
    UI_Constructor &w;
    std::mt19937_64 rng;

    // Members are initialised in declaration order, so r must stay declared before w, which is
    // bound to the window that r.start() returns.
    explicit Harness(std::uint64_t seed) : w(r.start()), rng(seed)
    {
        w.m_freq = 1500;
        w.ui->actionModeMultiDecoder->setChecked(true);
    }

    int randomSubmode()
    {
        // Each of the five usable submodes stands three times among 18 entries, so an invalid one
        // comes up in about one draw in six.
        static const int submodes[] = {0, 1, 2, 4, 8, 0, 1, 2, 4, 8, 0, 1, 2, 4, 8, 3, -1, 16};
        return submodes[rng() % std::size(submodes)];
    }

    // Hands the event straight to the window, without a decoder pass, so even submodes no pass
    // would report get there.
    void decoded(QString const &frame, int bits, int submode, float frequency)
    {
        ZEL::Event::Decoded d;
        d.utc = 120000;
        d.snr = int(rng() % 60) - 30;
        // The cast to int precedes the subtraction: a draw of 500 gives -1.5 s, whereas the
        // generator's unsigned type would wrap to a huge number.
        d.dt = float(int(rng() % 4000) - 2000) / 1000.f;
        d.frequency = frequency;
        d.data = frame.toStdString();
        d.type = bits;
        d.quality = float(rng() % 100) / 100.f;
        d.submode = submode;
        w.processDecodeEvent(d);
    }

    void step()
    {
        // The thresholds below are cumulative percentages: 35 for random frames, 35 for framed
        // messages, 10 for the activity chain, 6 for pass ends, 7 for the clock, 2 for clears, 3
        // for caching and 2 for restoring.
        const int what = int(rng() % 100);
        const float frequency = float(rng() % 500000) / 100.f;
        if (what < 35) {
            decoded(randomFrame(rng), int(rng() % 8), randomSubmode(), frequency);
        } else if (what < 70) {
            // A message of the real framing, each of its frames in turn, some lost or swapped.
            const int submode = std::array{0, 1, 2, 4, 8}[rng() % 5];
            const QString from = randomCall(rng);
            const QString to = rng() % 4 ? randomCall(rng) : (rng() % 2 ? "W2DEF" : "@GROUP42");
            auto frames =
                Varicode::buildMessageFrames(from, "FN42", to, randomText(rng, to), rng() % 2, false, submode);
            // Needing more than one frame here keeps the list from becoming empty through a loss.
            if (frames.size() > 1 && rng() % 4 == 0)
                frames.removeAt(qsizetype(rng() % frames.size()));
            if (frames.size() > 1 && rng() % 5 == 0)
                std::swap(frames.first(), frames.last());
            // Only the frame text is replaced; the type bits stay, so the random content still
            // arrives marked as the message's last frame.
            if (!frames.isEmpty() && rng() % 6 == 0)
                frames.last().first = randomFrame(rng); // a wrong or cut checksum
            for (auto const &f : frames) {
                // Each frame lands up to 4 Hz either side of the message's offset, so its frames
                // can fall on different rows; near 0 Hz the result can be negative.
                decoded(f.first, f.second, submode, frequency + float(int(rng() % 9) - 4));
                // Moves one or two whole periods; two leave a silent gap, as if a frame had been
                // missed.
                r.advance(qint64(ZEL::Submode::period(submode)) * 1000 * (1 + int(rng() % 2)));
                if (rng() % 3 == 0)
                    r.chain();
            }
        } else if (what < 80) {
            r.chain();
        } else if (what < 86) {
            w.processDecodeEvent(ZEL::Event::DecodeFinished{});
        } else if (what < 93) {
            // The clock: mostly forward, now and then back, rarely far.
            const int kind = int(rng() % 10);
            const qint64 ms = kind < 6   ? qint64(rng() % 30000)
                              : kind < 8 ? -qint64(rng() % 20000)
                              : kind < 9 ? -3600000
                                         : 3600000;
            r.advance(ms);
        } else if (what < 95) {
            switch (rng() % 4) {
            case 0:
                w.clearActivity(rng() % 2);
                break;
            case 1:
                w.clearBandActivity();
                break;
            case 2:
                w.clearRXActivity(rng() % 2);
                break;
            default:
                w.clearCallActivity();
                break;
            }
        } else if (what < 98) {
            w.cacheActivity(rng() % 2 ? "20m" : "40m");
        } else {
            // The band is drawn independently of earlier caching, so this may name one not yet
            // cached in the run, or bring back activity from before the clock moved.
            w.restoreActivity(rng() % 2 ? "20m" : "40m");
        }
    }

    // The ASSERT macros return only from this function, so the caller has to test for a fatal
    // failure itself. The buffered-activity pass below also changes the window, which makes these
    // calls part of the replayed sequence.
    void checkInvariants(int step)
    {
        for (auto it = w.m_bandActivity.cbegin(); it != w.m_bandActivity.cend(); ++it)
            ASSERT_LE(it->size(), 200) << "offset " << it.key() << " at step " << step;
        const int blocks = w.ui->textEditRX->document()->blockCount();
        for (auto it = w.m_rxFrameBlocks.cbegin(); it != w.m_rxFrameBlocks.cend(); ++it) {
            ASSERT_GE(it.value(), 0) << step;
            ASSERT_LT(it.value(), blocks) << "binding " << it.key() << " at step " << step;
        }
        // Right after a buffered-activity pass no buffer is 91 s past its last activity.
        w.processBufferedActivity();
        const QDateTime now = DriftingDateTime::currentDateTimeUtc();
        for (auto it = w.m_messageBuffers.cbegin(); it != w.m_messageBuffers.cend(); ++it) {
            // A buffer without any valid timestamp keeps this day-old default, giving an age of
            // 86400 s that fails the check below.
            QDateTime last = now.addDays(-1);
            for (QDateTime t :
                 {it->cmd.utcTimestamp, it->compound.isEmpty() ? QDateTime() : it->compound.last().utcTimestamp,
                  it->msgs.isEmpty() ? QDateTime() : it->msgs.last().utcTimestamp})
                if (t.isValid() && t > last)
                    last = t;
            const qint64 age = last.secsTo(now);
            ASSERT_LT(age, 91) << "buffer " << it.key() << " at step " << step;
            // Timestamps can lie ahead after the clock steps back: a buffer last active just
            // before a one-hour step would have an age near -3600 s, so it must be gone as well.
            ASSERT_GT(age, -91) << "buffer " << it.key() << " at step " << step;
        }
    }

    // What the receive road holds, as one hash.
    QByteArray state() const
    {
        QCryptographicHash h{QCryptographicHash::Sha256};
        // The newline keeps neighbouring entries apart; otherwise "ab" then "c" would hash like
        // "a" then "bc".
        auto add = [&h](QString const &s) { h.addData(s.toUtf8() + '\n'); };
        for (auto it = w.m_bandActivity.cbegin(); it != w.m_bandActivity.cend(); ++it)
            for (auto const &a : *it)
                add(QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(it.key())
                        .arg(a.bits)
                        .arg(a.text)
                        .arg(a.isBuffered)
                        .arg(a.submode));
        for (auto it = w.m_messageBuffers.cbegin(); it != w.m_messageBuffers.cend(); ++it)
            add(QStringLiteral("buffer %1 %2 %3 %4").arg(it.key()).arg(it->cmd.from, it->cmd.to).arg(it->msgs.size()));
        for (auto const &c : w.m_standIns.commands)
            add(QStringLiteral("cmd %1 %2 %3 %4 %5").arg(c.from, c.to, c.cmd, c.text).arg(c.messageBufferKey));
        for (auto const &c : w.m_rxCommandQueue)
            add(QStringLiteral("queued %1 %2 %3").arg(c.from, c.to, c.cmd));
        add(w.m_callActivity.keys().join(','));
        add(w.ui->textEditRX->toPlainText());
        return h.result().toHex();
    }
};

// Returns an empty array on a broken invariant; a finished run yields 64 hex digits, so the caller
// can tell the two apart.
QByteArray run(std::uint64_t seed, int steps)
{
    Harness h{seed};
    for (int i = 0; i < steps; ++i) {
        h.step();
        // Checks after steps 24, 49, 74 and so on, which narrows a failure to the 25 steps before
        // it.
        if (i % 25 == 24) {
            h.checkInvariants(i);
            if (::testing::Test::HasFatalFailure())
                return {};
        }
    }
    h.checkInvariants(steps);
    return h.state();
}

} // namespace

// Each run builds and destroys its own window, so the second starts afresh; a differing hash means
// something besides the seed influenced the state.
TEST(HostileFrames, NoCrashBoundedStateAndReplay)
{
    for (std::uint64_t seed : {0x51u, 0x7e57u}) {
        const QByteArray first = run(seed, 1500);
        ASSERT_FALSE(first.isEmpty()) << seed;
        EXPECT_EQ(run(seed, 1500), first) << "seed " << seed << " gave another state on replay";
    }
}
