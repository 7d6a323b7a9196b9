// The decisions of the transmit road, as tables: window edges and the late-start limit per
// submode, PTT confirmation and release, guard band, timing helpers, frame bits with the real
// frame builder, stuck keys, the queue order and gates, heartbeat and CQ texts and offsets, the
// free-offset search on a seeded generator, loop periods and the macro table.
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "Varicode.h"
#include "Version.h"
#include "ZELSubmode.h"
#include "text_helpers.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using namespace qv::tx;

namespace {
// A boundary of every submode's period (a whole minute).
qint64 const kBoundary = QDateTime::fromString("2024-05-01T12:00:00.000Z", Qt::ISODateWithMs).toMSecsSinceEpoch();

qint64 intoPeriod(double seconds, int periodsAhead = 0, int submode = Varicode::Normal)
{
    return kBoundary + qint64(periodsAhead) * ZEL::Submode::period(submode) * 1000 + std::llround(seconds * 1000);
}

QDateTime utc(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}
} // namespace

TEST(TransmitWindow, OpeningEdgeAndLateStartLimitPerSubmode)
{
    struct Case
    {
        int submode;
        double lead;
        double seconds; // into the period, when the frame is waiting
        bool opens;
    };
    // clang-format off
    const Case cases[] = {
        // Normal (15 s, data 12.64 s), lead 0.2: the limit is 2.16 s into the period.
        {Varicode::Normal, 0.2, 14.85, true},  // the next period begins within the lead
        {Varicode::Normal, 0.2, 1.5,   true},  // late, but a whole frame still fits
        {Varicode::Normal, 0.2, 5.0,   false}, // waits for 14.8 s
        {Varicode::Normal, 0.2, 14.799, false},
        {Varicode::Normal, 0.2, 14.8,  true},
        {Varicode::Normal, 0.2, 0.0,   true},
        {Varicode::Normal, 0.2, 2.15,  true},
        {Varicode::Normal, 0.2, 2.17,  false},
        {Varicode::Normal, 0.2, 13.5,  false}, // past the transmit duration
        {Varicode::Normal, 0.5, 14.5,  true},  // a longer lead opens earlier
        // Fast (10 s, data 7.9 s): (0.21 - 0.02) * 0.75, so 1.425 s.
        {Varicode::Fast,   0.2, 1.4,   true},
        {Varicode::Fast,   0.2, 1.45,  false},
        {Varicode::Fast,   0.2, 9.8,   true},
        // Turbo (6 s, data 3.95 s): (0.34167 - 0.03333) * 0.5, so 0.925 s.
        {Varicode::Turbo,  0.2, 0.9,   true},
        {Varicode::Turbo,  0.2, 0.95,  false},
        {Varicode::Turbo,  0.2, 5.8,   true},
        // Ultra (4 s, data 2.528 s): (0.368 - 0.05) * 0.5, so 0.636 s.
        {Varicode::Ultra,  0.2, 0.6,   true},
        {Varicode::Ultra,  0.2, 0.65,  false},
        // Slow (30 s, data 25.28 s): 0.15733 - 0.00667, so 4.52 s.
        {Varicode::Slow,   0.2, 4.5,   true},
        {Varicode::Slow,   0.2, 4.55,  false},
        {Varicode::Slow,   0.2, 29.85, true},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << "submode " << c.submode << " at " << c.seconds << " s");
        qint64 const now = intoPeriod(c.seconds, 3, c.submode);
        auto const pos = windowPosition(now, c.submode, c.lead);
        float const limit = lateStartLimit(c.submode, c.lead);
        EXPECT_NEAR(pos.secondsIntoPeriod, c.seconds, 1e-9);
        EXPECT_EQ(opensWindow(false, false, true, pos, limit), c.opens);
        EXPECT_FALSE(opensWindow(true, false, true, pos, limit)) << "an open window does not open again";
        EXPECT_FALSE(opensWindow(false, false, false, pos, limit)) << "no frame, no window";
        EXPECT_TRUE(opensWindow(false, true, false, pos, limit)) << "tuning skips the window test";
        EXPECT_EQ(modulatorMayStart(now, c.submode, c.lead, false), c.opens);
        EXPECT_TRUE(modulatorMayStart(now, c.submode, c.lead, true));
    }
    EXPECT_THROW(windowPosition(kBoundary, 3, 0.2), ZEL::Submode::error);
}

// The tick's window rules over whole periods: where each frame opens and closes, and that the
// closing edge comes once per frame.
TEST(TransmitWindow, TicksOpenBeforeTheBoundaryAndCloseOncePerFrame)
{
    struct Case
    {
        int submode;
        double queuedAt; // seconds into period 0
        double opensAt;  // seconds from the start of period 0
        double closesAt;
    };
    // clang-format off
    const Case cases[] = {
        {Varicode::Normal, 5.0,   14.8, 15 + 13.2}, // waits for the lead, closes on the first tick past 13.14 s
        {Varicode::Normal, 1.5,   1.5,  13.2},      // late start within the limit
        {Varicode::Normal, 14.85, 14.9, 15 + 13.2}, // first tick after queueing lies within the lead
        {Varicode::Turbo,  2.0,   5.8,  6 + 4.1},
        {Varicode::Ultra,  0.3,   0.3,  2.7},
        {Varicode::Slow,   10.0,  29.8, 30 + 25.8},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << "submode " << c.submode << " queued at " << c.queuedAt);
        double const lead = 0.2;
        float const limit = lateStartLimit(c.submode, lead);
        bool open = false, enabled = false, enabledBefore = false, haveFrame = true;
        double openedAt = -1, closedAt = -1;
        int closings = 0;
        int const firstTick = int(std::ceil(c.queuedAt * 10 - 1e-9));
        for (int tick = firstTick; tick < firstTick + 1200; ++tick) {
            qint64 const now = kBoundary + qint64(tick) * 100;
            auto const pos = windowPosition(now, c.submode, lead);
            if (opensWindow(open, false, haveFrame, pos, limit)) {
                open = true;
                openedAt = tick / 10.0;
            }
            if (outsideWindow(pos, false))
                enabled = false;
            if (open && openedAt == tick / 10.0)
                enabled = true; // start of sending on the opening tick
            if (closesWindow(enabled, enabledBefore, open)) {
                ++closings;
                closedAt = tick / 10.0;
                open = false;
                haveFrame = false; // the message had one frame
            }
            enabledBefore = enabled;
        }
        EXPECT_NEAR(openedAt, c.opensAt, 1e-9);
        EXPECT_NEAR(closedAt, c.closesAt, 1e-9);
        EXPECT_EQ(closings, 1);
    }
}

TEST(TransmitWindow, LeadAsUsedAndAsHandedToTheLoops)
{
    struct Case
    {
        double setting;
        double bounded;
        qint64 ms;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const Case cases[] = {
        {0.2, 0.2, 200}, {0.5, 0.5, 500}, {1.0, 1.0, 1000}, {0.0, 0.0, 0},
        {5.0, 1.0, 5000}, {-1.0, 0.0, -1000}, {0.0005, 0.0005, 1},
        {nan, 0.2, -1}, {inf, 0.2, 1000000000000000LL}, {1e300, 1.0, 1000000000000000LL},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_DOUBLE_EQ(boundedTxDelay(c.setting), c.bounded);
        EXPECT_EQ(txDelayMs(c.setting), c.ms);
    }
}

TEST(TransmitWindow, PttConfirmationAndRelease)
{
    struct Confirm
    {
        bool hold, previous, reported, confirms;
    };
    // clang-format off
    const Confirm confirms[] = {
        {false, false, true,  true},  // the edge
        {false, true,  true,  false}, // no edge
        {false, false, false, false},
        {false, true,  false, false},
        {true,  false, true,  true},
        {true,  true,  true,  true},  // held: the level
        {true,  false, false, false}, // a report with PTT off never confirms
        {true,  true,  false, false},
    };
    // clang-format on
    for (auto const &c : confirms)
        EXPECT_EQ(pttConfirms(c.hold, c.previous, c.reported), c.confirms) << c.hold << c.previous << c.reported;

    struct Keep
    {
        bool tuning, hold;
        int frames;
        bool keeps;
    };
    const Keep keeps[] = {{false, true, 2, true},
                          {false, true, 0, false},
                          {false, false, 2, false},
                          {true, true, 2, false},
                          {false, true, -1, false}};
    for (auto const &k : keeps)
        EXPECT_EQ(keepsPttAfterFrame(k.tuning, k.hold, k.frames), k.keeps) << k.tuning << k.hold << k.frames;
}

TEST(TransmitWindow, GuardBandAndTimingHelpers)
{
    struct Band
    {
        qint64 dial;
        int offset;
        bool refused;
    };
    const Band bands[] = {{10138500, 1400, true},  {10138500, 1821, false}, {10138500, 1820, true},
                          {10138500, 1399, false}, {14078000, 1500, false}, {10139000, 1000, true}};
    for (auto const &b : bands)
        EXPECT_EQ(inWsprGuardBand(b.dial + b.offset), b.refused) << b.dial + b.offset;

    struct Cycle
    {
        const char *now;
        int period;
        const char *next;
    };
    const Cycle cycles[] = {
        {"2024-05-01T12:00:07.400Z", 15, "2024-05-01T12:00:16.000Z"},
        {"2024-05-01T12:00:15.000Z", 15, "2024-05-01T12:00:31.000Z"}, // on a boundary: the next one
        {"2024-05-01T12:00:14.999Z", 15, "2024-05-01T12:00:16.000Z"},
        {"2024-05-01T12:00:07.400Z", 6, "2024-05-01T12:00:13.000Z"},
        {"2024-05-01T12:00:07.400Z", 30, "2024-05-01T12:00:31.000Z"},
        {"2024-05-01T12:00:07.400Z", 0, "2024-05-01T12:00:08.000Z"},
    };
    for (auto const &c : cycles)
        EXPECT_EQ(nextTransmitCycle(utc(c.now), c.period), utc(c.next)) << c.now << " " << c.period;

    QDateTime const now = utc("2024-05-01T12:00:10.000Z");
    EXPECT_FALSE(isInDecodeDelayThreshold(QDateTime{}, now, 1000));
    EXPECT_TRUE(isInDecodeDelayThreshold(now.addMSecs(-999), now, 1000));
    EXPECT_FALSE(isInDecodeDelayThreshold(now.addMSecs(-1000), now, 1000));
}

TEST(TransmitFrames, StuckKey)
{
    struct Case
    {
        const char *text;
        bool stuck;
    };
    const Case cases[] = {{"AAAAAA", true},       {"AAAAA", false},  {"AAAAAB", false},      {"AAA AAA", true},
                          {"AAAAAA\n", true},     {"ABABAB", false}, {"HELLO WORLD", false}, {"", false},
                          {"EEEEEEEEEEEE", true}, {"A A A ", true},  {"K1ABC SNR?", false}};
    for (auto const &c : cases)
        EXPECT_EQ(isKeyStuck(QString::fromLatin1(c.text)), c.stuck) << c.text;
}

TEST(TransmitFrames, BitsAsFramesAreTaken)
{
    auto take = [](QList<QPair<QString, int>> queue, int sentBefore = 0) {
        std::vector<int> bits;
        int sent = sentBefore;
        while (!queue.isEmpty()) {
            auto const frame = queue.takeFirst();
            bits.push_back(takenFrameBits(frame.second, sent, queue.isEmpty()));
            ++sent;
        }
        return bits;
    };
    auto build = [](QString const &text) {
        return Varicode::buildMessageFrames("K1ABC", "FN42", "", text, false, false, Varicode::Normal);
    };
    // One frame: first and last.
    auto const one = take(build("HELLO"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0] & 3, 3);
    // Three frames: first, none, last.
    auto const three = build("QXZJ 1234567890 VWKQ 0987654321 ZZXQJ 55443322");
    ASSERT_GE(three.size(), 3);
    auto const bits = take(three);
    EXPECT_EQ(bits.front() & 3, 1);
    for (std::size_t i = 1; i + 1 < bits.size(); ++i)
        EXPECT_EQ(bits[i] & 3, 0) << "frame " << i;
    EXPECT_EQ(bits.back() & 3, 2);
    // A rebuilt queue after the first frame went out never brings bit 1 back.
    auto const rebuilt = take(build("MORE TEXT TYPED AHEAD"), 1);
    for (int b : rebuilt)
        EXPECT_EQ(b & 1, 0);
    EXPECT_EQ(rebuilt.back() & 2, 2);
    // Fast-data bit 4 passes through.
    EXPECT_EQ(takenFrameBits(4, 3, false), 4);
    EXPECT_EQ(takenFrameBits(5, 0, true), 7);
}

TEST(TransmitQueue, OrderIsAStrictWeakOrderingWithTheSpecifiedOutcomes)
{
    // Taken with a max-heap under queueLess.
    auto order = [](std::vector<QueueKey> keys) {
        std::vector<int> out;
        std::make_heap(keys.begin(), keys.end(), queueLess);
        while (!keys.empty()) {
            std::pop_heap(keys.begin(), keys.end(), queueLess);
            out.push_back(int(keys.back().sequence));
            keys.pop_back();
        }
        return out;
    };
    // Equal priority: the one queued last comes out first.
    EXPECT_EQ(order({{100, 1000, 1}, {100, 2000, 2}}), (std::vector<int>{2, 1}));
    // Higher priority and later time comes out first.
    EXPECT_EQ(order({{11, 1000, 1}, {100, 2000, 2}}), (std::vector<int>{2, 1}));
    // The open case: higher priority queued earlier still comes first.
    EXPECT_EQ(order({{1000, 1000, 1}, {11, 2000, 2}}), (std::vector<int>{1, 2}));
    // Same instant: the later sequence number first.
    EXPECT_EQ(order({{100, 1000, 1}, {100, 1000, 2}, {100, 1000, 3}}), (std::vector<int>{3, 2, 1}));

    // Irreflexive, asymmetric, transitive, with transitive incomparability, over random keys.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> small(0, 3);
    std::vector<QueueKey> keys;
    for (int i = 0; i < 60; ++i)
        keys.push_back({small(rng) * 100, small(rng) * 1000, quint64(small(rng))});
    auto equiv = [](QueueKey const &a, QueueKey const &b) { return !queueLess(a, b) && !queueLess(b, a); };
    for (auto const &a : keys) {
        EXPECT_FALSE(queueLess(a, a));
        for (auto const &b : keys) {
            if (queueLess(a, b)) {
                EXPECT_FALSE(queueLess(b, a));
            }
            for (auto const &c : keys) {
                if (queueLess(a, b) && queueLess(b, c)) {
                    EXPECT_TRUE(queueLess(a, c));
                }
                if (equiv(a, b) && equiv(b, c)) {
                    EXPECT_TRUE(equiv(a, c));
                }
            }
        }
    }
}

TEST(TransmitQueue, GatesQuietTimeAndSendNow)
{
    struct Gate
    {
        int offset;
        bool framesEmpty, composeEmpty, transmitting;
        int frameCount;
        bool rigOpen, serves;
    };
    // clang-format off
    const Gate gates[] = {
        {1500, true,  true,  false, 0,  true,  true},
        {0,    true,  true,  false, 0,  true,  false}, // an offset of 0 or less blocks
        {-1,   true,  true,  false, 0,  true,  false},
        {1500, false, true,  false, 0,  true,  false},
        {1500, true,  false, false, 0,  true,  false}, // text in the compose box
        {1500, true,  true,  true,  0,  true,  false}, // a frame on the air
        {1500, true,  true,  false, 1,  true,  false}, // a message in progress
        {1500, true,  true,  false, -1, true,  true},
        {1500, true,  true,  false, 0,  false, false}, // the rig is lost and closed
    };
    // clang-format on
    for (auto const &g : gates)
        EXPECT_EQ(queueMayServe(g.offset, g.framesEmpty, g.composeEmpty, g.transmitting, g.frameCount, g.rigOpen),
                  g.serves)
            << g.offset << g.framesEmpty << g.composeEmpty << g.transmitting << g.frameCount << g.rigOpen;
    EXPECT_EQ(effectiveOffset(-1, 1200), 1200);
    EXPECT_EQ(effectiveOffset(-1, 0), 0);
    EXPECT_EQ(effectiveOffset(750, 1200), 750);

    QDateTime const now = utc("2024-05-01T12:00:40.000Z");
    struct Quiet
    {
        int priority;
        QDateTime lastStart;
        bool allows;
    };
    const Quiet quiets[] = {{10, now.addSecs(-30), false}, {10, now.addMSecs(-30999), false},
                            {10, now.addSecs(-31), true},  {10, QDateTime{}, true},
                            {11, now.addSecs(-1), true},   {0, now.addSecs(-5), false}};
    for (auto const &q : quiets)
        EXPECT_EQ(quietTimeAllows(q.priority, q.lastStart, now), q.allows)
            << q.priority << " " << q.lastStart.toString().toStdString();

    struct Now
    {
        int priority;
        const char *text;
        bool autoreply, markers, sends;
    };
    // clang-format off
    const Now nows[] = {
        {11,   "K1ABC: HEARTBEAT FN42",      false, true,  true},
        {11,   "K1ABC: HEARTBEAT",           false, true,  false}, // empty grid: no marker with its blank
        {100,  "K2XYZ SNR -05",              false, true,  false}, // a reply waits for the operator
        {100,  "K2XYZ SNR -05",              true,  true,  true},  // unless automatic replies are on
        {100,  "K2XYZ ACK",                  false, true,  false}, // no trailing blank
        {100,  "K2XYZ ACK DE K1ABC",         false, true,  true},
        {100,  "K2XYZ HB FN42",              false, true,  true},
        {100,  "K2XYZ MSG SAYS HB FN42",     false, false, false}, // markers off for this kind
        {1000, "K2XYZ HELLO FROM APRS",      false, false, true},  // relays always go
        {1000, "",                           false, true,  true},
        {999,  "K2XYZ HELLO",                false, true,  false},
        {11,   "K2XYZ heartbeat fn42",       false, true,  false}, // case-sensitive
    };
    // clang-format on
    for (auto const &n : nows)
        EXPECT_EQ(sendsAtOnce(n.priority, QString::fromLatin1(n.text), n.autoreply, n.markers), n.sends)
            << n.priority << " " << n.text;
}

TEST(Heartbeats, TextsOffsetsAndLoopPeriods)
{
    EXPECT_EQ(heartbeatText("K1ABC", "FN42AB"), "K1ABC: HEARTBEAT FN42");
    EXPECT_EQ(heartbeatText("K1ABC", ""), "K1ABC: HEARTBEAT");
    EXPECT_EQ(heartbeatAckText("K2XYZ", 5, ""), "K2XYZ HEARTBEAT SNR +05");
    EXPECT_EQ(heartbeatAckText("K2XYZ", -7, "MSG ID 3"), "K2XYZ HEARTBEAT SNR -07 MSG ID 3");
    EXPECT_EQ(cqText("CQ CQ CQ <MYGRID4>", "FN42"), "CQ CQ CQ <MYGRID4>");
    EXPECT_EQ(cqText("", "FN42AB"), "CQ CQ CQ FN42");
    EXPECT_EQ(cqText("", ""), "CQ CQ CQ");

    int searches = 0;
    auto free = [&] {
        ++searches;
        return 650;
    };
    struct Offset
    {
        int current;
        bool anywhere;
        int hb, ack;
    };
    const Offset offsets[] = {{800, false, 800, 650},  {800, true, 800, -1}, {1000, false, 1000, 650},
                              {1500, false, 650, 650}, {1500, true, -1, -1}, {1001, false, 650, 650}};
    for (auto const &o : offsets) {
        EXPECT_EQ(heartbeatOffset(o.current, o.anywhere, free), o.hb) << o.current << o.anywhere;
        EXPECT_EQ(heartbeatAckOffset(o.anywhere, free), o.ack) << o.anywhere;
    }
    EXPECT_EQ(searches, 6);

    struct Period
    {
        int minutes;
        std::optional<qint64> period;
    };
    const Period periods[] = {{0, std::nullopt},
                              {-10, std::nullopt},
                              {1, 60000},
                              {10, 600000},
                              {40000, 2400000000LL},
                              {std::numeric_limits<int>::max(), qint64(std::numeric_limits<int>::max()) * 60000}};
    for (auto const &p : periods)
        EXPECT_EQ(loopPeriodForInterval(p.minutes), p.period) << p.minutes;
}

TEST(Heartbeats, FreeOffsets)
{
    QDateTime const now = utc("2024-05-01T12:00:40.000Z");
    QList<HeardOffset> const recent{{610, now.addSecs(-20)}};
    QList<HeardOffset> const old{{610, now.addSecs(-30)}};
    QList<HeardOffset> const edge{{610, now.addMSecs(-29999)}};
    struct Case
    {
        int offset;
        bool freeRecent, freeOld, freeEdge;
    };
    const Case cases[] = {{575, false, true, false}, {650, false, true, false}, {550, true, true, true},
                          {700, true, true, true},   {610, false, true, false}, {560, true, true, true},
                          {659, false, true, false}, {660, true, true, true}};
    for (auto const &c : cases) {
        EXPECT_EQ(isFreqOffsetFree(c.offset, 50, 1500, recent, now), c.freeRecent) << c.offset;
        EXPECT_EQ(isFreqOffsetFree(c.offset, 50, 1500, old, now), c.freeOld) << c.offset;
        EXPECT_EQ(isFreqOffsetFree(c.offset, 50, 1500, edge, now), c.freeEdge) << c.offset;
    }
    EXPECT_TRUE(isFreqOffsetFree(610, 50, 610, recent, now)) << "the own offset always counts as free";

    // Too narrow a range: low, without drawing.
    QRandomGenerator random(7);
    QRandomGenerator const before = random;
    int asked = 0;
    auto never = [&](int) {
        ++asked;
        return false;
    };
    EXPECT_EQ(findFreeFreqOffset(500, 520, 50, never, random), 500);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(random == before);

    // Everything busy: ten grid tries, ten anywhere, then low.
    EXPECT_EQ(findFreeFreqOffset(500, 1000, 50, never, random), 500);
    EXPECT_EQ(asked, 20);

    // Seeded draws: grid slots first, reproducible from the seed.
    for (quint32 seed : {1u, 2u, 3u, 99u}) {
        QRandomGenerator a(seed), b(seed);
        int const first = findFreeFreqOffset(
            500, 1000, 50, [](int) { return true; }, a);
        EXPECT_EQ(findFreeFreqOffset(
                      500, 1000, 50, [](int) { return true; }, b),
                  first);
        EXPECT_GE(first, 500);
        EXPECT_LT(first, 1000);
        EXPECT_EQ(first % 50, 0);
    }

    // Only off-grid offsets free: the second phase finds one in [500, 1000).
    std::vector<int> tried;
    auto offGrid = [&](int offset) {
        tried.push_back(offset);
        return offset % 50 != 0;
    };
    QRandomGenerator seeded(42);
    int const found = findFreeFreqOffset(500, 1000, 50, offGrid, seeded);
    EXPECT_NE(found % 50, 0);
    EXPECT_GE(found, 500);
    EXPECT_LT(found, 1000);
    EXPECT_GE(tried.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(tried[i] % 50, 0);

    // The process-wide seam: a seed makes the window's draws repeatable.
    seedOffsetRandomForTesting(42);
    QRandomGenerator reference(42);
    EXPECT_EQ(offsetRandom().generate(), reference.generate());
    seedOffsetRandomForTesting(std::nullopt);
    EXPECT_EQ(&offsetRandom(), QRandomGenerator::global());
}

TEST(Macros, TableAndExpansion)
{
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    MacroInputs in;
    in.myCall = "K1ABC";
    in.myGrid = "FN42ab12cd34ef";
    in.info = "QTH <MYGRID4> RIG <CALL>";
    in.hb = "HB <MYGRID4>";
    in.cq = "CQ CQ CQ <MYGRID4>";
    in.reply = "HW CPY?";
    in.status = "IDLE <MYIDLE> VERSION <MYVERSION>";
    in.version = version();

    auto values = buildMacroValues(in);
    EXPECT_EQ(values["<MYCALL>"], "K1ABC");
    EXPECT_EQ(values["<MYGRID4>"], "FN42");
    EXPECT_EQ(values["<MYGRID12>"], "FN42ab12cd34");
    EXPECT_EQ(values["<MYHB>"], "HB FN42");
    EXPECT_EQ(values["<MYCQ>"], "CQ CQ CQ FN42");
    EXPECT_EQ(values["<MYSTATUS>"], "IDLE 0M VERSION QUORVEX-MAX " + version().toUpper());
    EXPECT_EQ(values["<MYVERSION>"], "QUORVEX-MAX " + version());
    EXPECT_EQ(values["<MYINFO>"], "QTH FN42 RIG <CALL>"); // no selection: the token stays
    for (auto const *key : {"<CALL>", "<TDELTA>", "<SNR>"})
        EXPECT_FALSE(values.contains(key)) << key;
    EXPECT_EQ(replaceMacros("<CALL> <SNR> HI", values, false), "<CALL> <SNR> HI");
    EXPECT_EQ(replaceMacros("<CALL> <SNR> HI", values, true), "  HI");

    // The status uses the info text already expanded.
    in.status = "<MYINFO> / <MYIDLE>";
    in.idleMinutes = 5;
    EXPECT_EQ(buildMacroValues(in)["<MYSTATUS>"], "QTH FN42 RIG <CALL> / 5M");

    struct Selected
    {
        int snr;
        float drift;
        const char *snrText; // nullptr: no "<SNR>"
        const char *tdelta;
    };
    const Selected selected[] = {{-31, 0.1234f, nullptr, "123 ms"},
                                 {-30, -0.05f, "-30", "-50 ms"},
                                 {5, 0.0f, "+05", "0 ms"},
                                 {-99, 1.5f, nullptr, "1500 ms"}};
    for (auto const &s : selected) {
        in.selectedHeard = true;
        in.selectedCall = "K2XYZ";
        in.selectedSnr = s.snr;
        in.selectedDrift = s.drift;
        auto const v = buildMacroValues(in);
        EXPECT_EQ(v["<CALL>"], "K2XYZ");
        EXPECT_EQ(v["<TDELTA>"], s.tdelta) << s.drift;
        EXPECT_EQ(v.contains("<SNR>"), s.snrText != nullptr) << s.snr;
        if (s.snrText) {
            EXPECT_EQ(v["<SNR>"], s.snrText);
        }
        EXPECT_EQ(v["<MYINFO>"], "QTH FN42 RIG K2XYZ");
    }

    QDateTime const now = utc("2024-05-01T12:10:00.000Z");
    struct Fresh
    {
        int aging;
        QDateTime heard;
        bool fresh;
    };
    const Fresh fresh[] = {{0, now.addDays(-3), true},
                           {10, now.addSecs(-599), true},
                           {10, now.addSecs(-600), false},
                           {10, now.addSecs(-540), true}};
    for (auto const &f : fresh)
        EXPECT_EQ(recordFresh(f.aging, f.heard, now), f.fresh) << f.aging << " " << f.heard.secsTo(now);
}
