// The main window's records and the tick's decisions as plain values: queue order, the frame
// cache key's hash, sort choices, the per-second plan, tick and minute timing, clock and status
// texts.
#include "TickPlan.h"
#include "UI_Constructor.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <unordered_set>

namespace {

using Message = UI_Constructor::PrioritizedMessage;

// A fixed date in UTC keeps the results independent of the machine's clock and time zone. The
// second must stay within 0 to 59, because QTime is invalid outside that range and the messages
// would lose their order.
QDateTime at(int second) { return QDateTime{QDate{2024, 5, 1}, QTime{12, 0, second}, Qt::UTC}; }

TEST(PriorityQueue, HighestFirstThenLatestQueued)
{
    struct Case
    {
        char const *name;
        std::vector<std::pair<int, int>> queued; // priority, second queued
        std::vector<int> takenSeconds;           // seconds of the messages in the order taken
    };
    // Priority decides first, and the queued time only breaks ties. In "mixed", the two 1000s
    // leave as seconds 5 and 2, then the two 100s as 3 and 1, and the 1 queued at second 4 goes
    // last although it is newer than three of the others.
    std::vector<Case> const cases{
        {"equal priorities: last queued first", {{5, 1}, {5, 2}, {5, 3}}, {3, 2, 1}},
        {"later lower priority waits", {{9, 1}, {9, 2}, {1, 3}}, {2, 1, 3}},
        {"later higher priority goes first", {{1, 1}, {1, 2}, {9, 3}}, {3, 2, 1}},
        {"mixed", {{100, 1}, {1000, 2}, {100, 3}, {1, 4}, {1000, 5}}, {5, 2, 3, 1, 4}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        QPriorityQueue<Message> queue;
        // The text carries the queued second, so the order taken can be read back from the
        // messages themselves.
        for (auto const &[priority, second] : c.queued)
            queue.push(Message{at(second), priority, QString::number(second), -1, {}});
        std::vector<int> taken;
        while (!queue.isEmpty())
            taken.push_back(queue.dequeue().messageText.toInt());
        EXPECT_EQ(taken, c.takenSeconds);
    }
}

TEST(FrameCacheKey, HashCombinesSubmodeAndFrameText)
{
    using Key = UI_Constructor::FrameCacheKey;
    Key::Hash const hash;
    for (int submode : {0, 1, 2, 4, 8, -1}) {
        Key const key{submode, QStringLiteral("HELLOWORLD12")};
        // Widening through qint64 sign-extends -1 to 64 set bits. From there the arithmetic is
        // unsigned: the right shift fills with zeros and the sum wraps. Submode 8, for instance,
        // adds 512 + 2 to the text's hash and the constant, and the result is XORed with 8.
        quint64 const s = static_cast<quint64>(static_cast<qint64>(submode));
        // The seed has to match the one used inside Key::Hash, or the two sides would differ for
        // the same text.
        quint64 const h = qHash(key.frame, 0);
        EXPECT_EQ(hash(key), static_cast<std::size_t>(s ^ (h + 0x9e3779b9ULL + (s << 6) + (s >> 2)))) << submode;
    }
    Key const normal{0, QStringLiteral("ABCDEFGHIJKL")};
    Key const fast{1, QStringLiteral("ABCDEFGHIJKL")};
    EXPECT_FALSE(normal == fast); // same text, other submode: another key
    // The repeated key must be dropped, which needs equality and hash to agree: equal keys have to
    // give equal hashes.
    std::unordered_set<Key, Key::Hash> cache{normal, fast, normal};
    EXPECT_EQ(cache.size(), 2u);
}

TEST(SortByReverse, StoredStrings)
{
    using S = UI_Constructor::SortByReverse;
    struct Case
    {
        QString stored, by;
        bool reverse;
    };
    for (auto const &c : std::vector<Case>{
             {"-snr", "snr", true}, {"snr", "snr", false}, {"", "", false}, {"-", "", true}, {"--x", "-x", true}}) {
        // One leading minus is taken off and sets reverse; whatever follows is kept as it is. So
        // "--x" becomes "-x" reversed, not "x".
        auto const s = S::fromString(c.stored);
        EXPECT_EQ(s.by, c.by) << c.stored.toStdString();
        EXPECT_EQ(s.reverse, c.reverse) << c.stored.toStdString();
    }
}

TEST(Records, Defaults)
{
    UI_Constructor::MessageBuffer const buffer;
    EXPECT_EQ(buffer.freq, -1.f); // unset: costs 1e9 for every data frame
    EXPECT_EQ(buffer.dt, 0.f);
    EXPECT_TRUE(buffer.msgs.isEmpty());
    UI_Constructor::ActivityDetail const a;
    EXPECT_FALSE(a.isLowConfidence || a.isCompound || a.isDirected || a.isBuffered || a.hasMessageBufferKey);
    EXPECT_FALSE(a.utcTimestamp.isValid());
    EXPECT_EQ(a.offset + a.dial + a.bits + a.snr + a.submode + a.messageBufferKey, 0);
    UI_Constructor::PrioritizedMessage const m;
    // Unlike the offset of an ActivityDetail, which starts at 0, this one starts at -1, so a real
    // offset of 0 stays distinct from the default.
    EXPECT_EQ(m.offset, -1);
    EXPECT_FALSE(m.callback);
}

TEST(TickPlan, PerSecondChoices)
{
    // Expected rules: outside a transmission the queue and the displays run every second, while
    // the chain and the table redraw run in the first two seconds of a period or when frames wait.
    // During a transmission a period start still does everything, but the seconds after it do
    // nothing, even with frames waiting.
    struct Case
    {
        char const *name;
        int second, period;
        bool transmitting, waiting, saveRequested;
        bool periodStart, hop, chain, queue, redraw, displays, save;
    };
    // Normal: a period starts at 12:00:30 (second 30 of the minute).
    // clang-format off
    std::vector<Case> const cases{
        {"period start",                 30, 15, false, false, false, true,  true,  true,  true,  true,  true,  true},
        {"second second",                31, 15, false, false, false, false, false, true,  true,  true,  true,  false},
        {"third second, nothing waits",  32, 15, false, false, false, false, false, false, true,  false, true,  false},
        {"third second, frames wait",    32, 15, false, true,  false, false, false, true,  true,  true,  true,  false},
        {"save asked",                   33, 15, false, false, true,  false, false, false, true,  false, true,  true},
        {"sending, period start",        30, 15, true,  false, false, true,  true,  true,  true,  true,  true,  true},
        {"sending, second second",       31, 15, true,  false, false, false, false, false, false, false, false, false},
        {"sending, frames wait",         37, 15, true,  true,  false, false, false, false, false, false, false, false},
        {"Ultra 4 s",                    36, 4,  false, false, false, true,  true,  true,  true,  true,  true,  true},
        {"Slow 30 s, second second",     31, 30, false, false, false, false, false, true,  true,  true,  true,  false},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        tick::SecondInputs in;
        // Noon UTC in epoch seconds divides evenly by the periods 4, 15 and 30, so the case's
        // second alone fixes the place in the period: 36 % 4 is 0, a start, and 31 % 30 is 1.
        in.second = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 0}, Qt::UTC}.toSecsSinceEpoch() + c.second;
        in.period = c.period;
        in.transmitting = c.transmitting;
        in.rxActivityWaiting = c.waiting;
        in.screenStateSaveRequested = c.saveRequested;
        auto const p = tick::planSecond(in);
        EXPECT_EQ(p.periodStart, c.periodStart);
        EXPECT_EQ(p.tryBandHop, c.hop);
        EXPECT_EQ(p.runChain, c.chain);
        EXPECT_EQ(p.processTxQueue, c.queue);
        EXPECT_EQ(p.redrawTables, c.redraw);
        EXPECT_EQ(p.updateDisplays, c.displays);
        EXPECT_EQ(p.saveScreenState, c.save);
    }
}

TEST(TickPlan, NextTickOnTheCorrectedBoundary)
{
    // A drift of -30 ms: the corrected clock reads 12:00:00.970 when the system shows .000.
    qint64 const system = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 0}, Qt::UTC}.toMSecsSinceEpoch();
    EXPECT_EQ(tick::nextTickDelay(system - 30), 30);
    // Exactly on a boundary the delay is a full 100 ms, not 0, so a tick that fires on time does
    // not fire again at once.
    for (auto const &[into, delay] : std::vector<std::pair<int, int>>{{0, 100}, {1, 99}, {99, 1}, {50, 50}})
        EXPECT_EQ(tick::nextTickDelay(system + into), delay) << into;
}

TEST(TickPlan, MinuteTimerLandsOnAMinuteAtLeast29SecondsAhead)
{
    auto const ms = [](int s, int m) {
        return QDateTime{QDate{2024, 5, 1}, QTime{12, 0, s, m}, Qt::UTC}.toMSecsSinceEpoch();
    };
    // The function returns the deviation from a 60000 ms interval, hence the sum. At 10.5 s the
    // next minute is 49500 ms away, so the error is -10500.
    EXPECT_EQ(tick::msMinuteError(ms(10, 500)) + 60000, 49500); // fires at 12:01:00.000
    EXPECT_EQ(tick::msMinuteError(ms(40, 200)) + 60000, 79800); // fires at 12:02:00.000
    EXPECT_EQ(tick::msMinuteError(ms(30, 0)) + 60000, 30000);
    // Here 29 s remain, which is already too short, so the timer skips to the minute after: 29000
    // + 60000. With 30 s left, as in the case above, the nearer minute is still taken.
    EXPECT_EQ(tick::msMinuteError(ms(31, 0)) + 60000, 89000);
    EXPECT_EQ(tick::msMinuteError(ms(0, 0)) + 60000, 60000);
}

TEST(TickPlan, ClockAndStatusTexts)
{
    QDateTime const now{QDate{2015, 6, 17}, QTime{1, 23, 45}, Qt::UTC};
    EXPECT_EQ(tick::clockText(now, 250), "2015 Jun 17 01:23:45 (+250ms)");
    EXPECT_EQ(tick::clockText(now, -250), "2015 Jun 17 01:23:45 (-250ms)");
    // Without drift the bracketed part goes, but the space before it stays.
    EXPECT_EQ(tick::clockText(now, 0), "2015 Jun 17 01:23:45 ");
    EXPECT_EQ(tick::txStatusText(QStringLiteral("ANYTHING"), true), "Tx: TUNE");
    EXPECT_EQ(tick::txStatusText(QStringLiteral("K1ABC: HELLO"), false), "Tx: K1ABC: HELLO");
    // The limit of 40 counts the "Tx: " prefix, leaving 36 characters of the message.
    auto const cut = tick::txStatusText(QString(60, 'A'), false);
    EXPECT_EQ(cut.size(), 40);
    EXPECT_TRUE(cut.startsWith("Tx: AAAA"));
    // Trailing space is removed after the cut: 4 + 35 + 2 makes 41 characters, the cut to 40 drops
    // the B, and the space left at the end goes too, giving 39.
    EXPECT_EQ(tick::txStatusText(QStringLiteral("%1 B").arg(QString(35, 'A')), false), "Tx: " + QString(35, 'A'));
}

} // namespace
