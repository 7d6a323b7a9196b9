// Decode scheduling without a window: the windows that sequences of audio blocks make ready per
// submode (multi-decoding and auto-sync on and off, the minute wrap), the pauses, draining the
// queue into the decode buffer's parameter block, the period start and the receive-log day, the
// duplicate and prune rules on a clock stepped back, the auto-sync drift measurement and its
// running average.
#include "ZELSubmode.h"
#include "decode_rules.h"

#include <gtest/gtest.h>
#include <memory>
#include <unordered_map>
#include <vector>

using qv::rx::DecodeWindow;

namespace {

struct Block
{
    int k;
    QList<DecodeWindow> windows;
};

// Feeds k = (first + step * n) mod 720000 for n = 0 .. count-1 and collects what each block
// made ready.
std::vector<Block> feed(int first, int step, int count, bool multi, int current, std::function<bool(int)> autoSync,
                        QMap<int, int> &lastEnqueue, QMap<int, int> &lastFull)
{
    std::vector<Block> out;
    for (int n = 0; n < count; ++n) {
        qv::rx::EnqueueInput in;
        in.k = (first + step * n) % qv::kDecodeSamples;
        in.multi = multi;
        in.currentSubmode = current;
        in.autoSync = autoSync;
        out.push_back({in.k, qv::rx::readyWindows(in, lastEnqueue, lastFull)});
    }
    return out;
}

std::vector<std::pair<int, DecodeWindow>> flatten(std::vector<Block> const &blocks)
{
    std::vector<std::pair<int, DecodeWindow>> out;
    for (auto const &b : blocks)
        for (auto const &w : b.windows)
            out.emplace_back(b.k, w);
    return out;
}

} // namespace

// Concrete block sequences (3096 samples per block, as the waterfall's block size makes them)
// with the windows each must produce, written out from the scheduling rules: a submode gets a
// window at most once per 12000 samples; outside auto-sync it starts at the cycle start and
// covers what has arrived, near the cycle start (first 1.5 s) and from 1.5 s before the needed
// count; Turbo and Ultra get one window of the needed length per cycle; an auto-synced submode
// gets a sliding full period ending at the newest sample.
TEST(DecodeWindows, BlockSequencesPerSubmode)
{
    auto none = [](int) { return false; };
    auto normalSync = [](int s) { return s == 0; };
    struct Case
    {
        const char *name;
        int first, step, count;
        bool multi;
        int current;
        std::function<bool(int)> autoSync;
        std::vector<std::pair<int, DecodeWindow>> expected; // (k, window)
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"normal alone, one period and the next cycle's start", 3096, 3096, 60, false, 0, none,
         {{12384, {0, 0, 12384}}, {136224, {0, 0, 136224}}, {148608, {0, 0, 148608}},
          {160992, {0, 0, 160992}}, {173376, {0, 0, 173376}}, {185760, {0, 180000, 5760}}}},
        {"turbo alone: one full window of the needed length per cycle", 3096, 3096, 24, false, 2, none,
         {{12384, {2, 0, 12384}}, {37152, {2, 0, 37152}}, {49536, {2, 0, 49536}},
          {55728, {2, 0, 54600}}, {74304, {2, 72000, 2304}}}},
        {"ultra alone: needed 37536 within a 48000 cycle", 3096, 3096, 16, false, 8, none,
         {{12384, {8, 0, 12384}}, {24768, {8, 0, 24768}}, {37152, {8, 0, 37152}},
          {40248, {8, 0, 37536}}}},
        {"slow alone: only the near-start window in the first seconds", 3096, 3096, 8, false, 4, none,
         {{12384, {4, 0, 12384}}}},
        {"fast selected, multi off: other submodes never", 3096, 3096, 4, false, 1, none,
         {{12384, {1, 0, 12384}}}},
        {"multi: all five, in the order 0 1 2 4 8", 3096, 3096, 4, true, 0, none,
         {{12384, {0, 0, 12384}}, {12384, {1, 0, 12384}}, {12384, {2, 0, 12384}},
          {12384, {4, 0, 12384}}, {12384, {8, 0, 12384}}}},
        {"normal auto-synced while fast is selected: sliding windows wrap the ring end", 3096, 3096, 8, false, 1,
         normalSync,
         {{12384, {0, 552384, 180000}}, {12384, {1, 0, 12384}}, {24768, {0, 564768, 180000}}}},
        {"auto-sync with multi off and normal selected: sliding only", 3096, 3096, 8, false, 0, normalSync,
         {{12384, {0, 552384, 180000}}, {24768, {0, 564768, 180000}}}},
        {"across the minute wrap", 700000, 3096, 9, false, 0, none,
         {{700000, {0, 540000, 160000}}, {712384, {0, 540000, 172384}}, {4768, {0, 0, 4768}}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        QMap<int, int> lastEnqueue, lastFull;
        auto got = flatten(feed(c.first, c.step, c.count, c.multi, c.current, c.autoSync, lastEnqueue, lastFull));
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first) << c.name << " #" << i;
            EXPECT_EQ(got[i].second, c.expected[i].second) << c.name << " #" << i;
        }
    }
}

// A whole minute per submode, multi-decoding on: every cycle gets exactly one complete window
// (at least the needed samples; Turbo and Ultra exactly that many), other windows of a submode
// are 12000 samples apart at least, and none comes from the middle of a cycle.
TEST(DecodeWindows, WholeMinuteEveryCycleDecodedOnce)
{
    QMap<int, int> lastEnqueue, lastFull;
    auto blocks = feed(
        3096, 3096, 2 * qv::kDecodeSamples / 3096, true, 0, [](int) { return false; }, lastEnqueue, lastFull);
    for (int s : qv::rx::kSubmodes) {
        const int frames = ZEL::Submode::samplesPerPeriod(s);
        const bool shortPeriod = s == 2 || s == 8;
        const int needed = shortPeriod ? ZEL::Submode::samplesNeeded(s) : ZEL::Submode::samplesForSymbols(s);
        QMap<qint64, int> completePerCycle; // absolute cycle start -> complete windows
        qint64 lastAbs = -1;
        for (std::size_t n = 0; n < blocks.size(); ++n) {
            const qint64 abs = 3096LL * qint64(n + 1);
            for (auto const &w : blocks[n].windows) {
                if (w.submode != s)
                    continue;
                const bool fullWindow = shortPeriod && w.size == needed; // not bound to the 1 s step
                if (lastAbs >= 0 && !fullWindow) {
                    EXPECT_GE(abs - lastAbs, 12000) << s;
                }
                lastAbs = abs;
                EXPECT_EQ(w.start % frames, 0) << s;
                EXPECT_TRUE(w.size < 18000 || w.size >= needed - 18000) << s << " size " << w.size;
                if (w.size >= needed) {
                    if (shortPeriod) {
                        EXPECT_EQ(w.size, needed);
                    }
                    const qint64 cycleAbs = abs - (abs % frames);
                    completePerCycle[cycleAbs]++;
                }
            }
        }
        // Every cycle that ended within the fed span was decoded completely exactly once (the
        // longer submodes get further growing windows in the last 1.5 s only before `needed`).
        const qint64 fedEnd = 3096LL * qint64(blocks.size());
        for (qint64 c = 0; c + frames <= fedEnd; c += frames) {
            if (shortPeriod) {
                EXPECT_EQ(completePerCycle.value(c), 1) << "submode " << s << " cycle " << c;
            } else {
                EXPECT_GE(completePerCycle.value(c), 1) << "submode " << s << " cycle " << c;
            }
        }
    }
}

TEST(DecodeHold, PausesInCheckOrder)
{
    using qv::rx::DecodeHold;
    const qint64 now = 1'700'000'000'000;
    struct Case
    {
        const char *name;
        bool transmitting;
        qint64 lastStart; // -1 none
        bool postTx;
        DecodeHold expected;
    };
    // clang-format off
    const Case cases[] = {
        {"first pass", false, -1, false, DecodeHold::None},
        {"transmitting wins", true, now - 10, true, DecodeHold::Transmitting},
        {"start 0 ms ago", false, now, false, DecodeHold::AfterStart},
        {"start 999 ms ago", false, now - 999, false, DecodeHold::AfterStart},
        {"start 1000 ms ago", false, now - 1000, false, DecodeHold::None},
        {"start 1 ms in the future (clock stepped back)", false, now + 1, false, DecodeHold::None},
        {"start an hour in the future", false, now + 3'600'000, false, DecodeHold::None},
        {"post-transmit delay", false, now - 5000, true, DecodeHold::AfterTransmit},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(qv::rx::decodeHold(c.transmitting, c.lastStart, now, c.postTx), c.expected) << c.name;
    EXPECT_EQ(qv::rx::postTransmitDelayMs(4), 4000);
    for (int s : {0, 1, 2, 8})
        EXPECT_EQ(qv::rx::postTransmitDelayMs(s), 2000);
}

TEST(DecodeHold, BusyStages)
{
    using qv::rx::BusyStage;
    const std::pair<qint64, BusyStage> cases[] = {{-5, BusyStage::Busy},    {30, BusyStage::Busy},
                                                  {31, BusyStage::Hanging}, {60, BusyStage::Hanging},
                                                  {61, BusyStage::Hung},    {3600, BusyStage::Hung}};
    for (auto const &[secs, stage] : cases)
        EXPECT_EQ(qv::rx::busyStage(secs), stage) << secs;
}

// The queue is drained whole; only windows of the selected submode unless multi; the last
// window per submode wins; the smallest submode names the pass.
TEST(DecodeDrain, LastWindowPerSubmodeWins)
{
    struct Case
    {
        const char *name;
        bool multi;
        int current;
        QList<DecodeWindow> queue;
        int smallest, mask;
        bool skipped;
        std::vector<std::pair<int, std::pair<int, int>>> slotWindows; // slot -> (start, size)
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"multi off: other submodes dropped", false, 0,
         {{1, 0, 100}, {0, 0, 200}, {0, 0, 300}, {8, 0, 50}}, 0, 1, true, {{0, {0, 300}}}},
        {"multi off: nothing of the selected submode", false, 2, {{0, 0, 200}, {1, 0, 100}}, -1, 0, true, {}},
        {"multi on, six windows: skipping trace, all drained", true, 0,
         {{4, 0, 12384}, {2, 0, 12384}, {2, 72000, 54600}, {8, 0, 37536}, {1, 0, 12384}, {4, 0, 24768}},
         1, 2 | 4 | 8 | 16, true,
         {{1, {0, 12384}}, {2, {72000, 54600}}, {3, {0, 24768}}, {4, {0, 37536}}}},
        {"multi on, five windows: no skip", true, 8,
         {{0, 1, 2}, {1, 3, 4}, {2, 5, 6}, {4, 7, 8}, {8, 9, 10}}, 0, 31, false,
         {{0, {1, 2}}, {1, {3, 4}}, {2, {5, 6}}, {3, {7, 8}}, {4, {9, 10}}}},
        {"a damaged submode never reaches the buffer", true, 0, {{3, 0, 10}, {8, 0, 37536}}, 8, 16, false,
         {{4, {0, 37536}}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        auto data = std::make_unique<dec_data_t>();
        data->nsubmodes = 0x7f;
        QList<DecodeWindow> queue = c.queue;
        const auto d = qv::rx::drainWindows(queue, c.multi, c.current, *data);
        EXPECT_TRUE(queue.isEmpty()) << c.name;
        EXPECT_EQ(d.taken, c.queue.size()) << c.name;
        EXPECT_EQ(d.smallest, c.smallest) << c.name;
        EXPECT_EQ(d.skipped, c.skipped) << c.name;
        EXPECT_EQ(data->nsubmodes, c.mask) << c.name;
        for (auto const &[slot, window] : c.slotWindows) {
            EXPECT_EQ(data->window_start[slot], window.first) << c.name << " slot " << slot;
            EXPECT_EQ(data->window_size[slot], window.second) << c.name << " slot " << slot;
        }
    }
}

TEST(DecodeDrain, WindowRecordsWithEitherSizeName)
{
    struct Params
    {
        int submode, start, sz;
    };
    QList<Params> queue{{4, 100, 200}};
    auto data = std::make_unique<dec_data_t>();
    const auto d = qv::rx::drainWindows(queue, true, 0, *data);
    EXPECT_EQ(d.smallest, 4);
    EXPECT_EQ(data->window_size[3], 200);
}

// The period start looks back (period - 2) s of the pass's smallest submode and rounds down.
TEST(PeriodStart, RoundedToTheSmallestSubmodesPeriod)
{
    const QDateTime now{QDate{2024, 1, 1}, QTime{12, 0, 7, 500}, Qt::UTC};
    struct Case
    {
        int submode, hhmmss;
    };
    const Case cases[] = {{0, 115945}, {1, 115950}, {2, 120000}, {4, 115930}, {8, 120004}};
    for (auto const &c : cases)
        EXPECT_EQ(qv::rx::periodStart(now, ZEL::Submode::period(c.submode)).hhmmss, c.hhmmss) << c.submode;
    const QDateTime justAfterMidnight{QDate{2024, 1, 2}, QTime{0, 0, 5}, Qt::UTC};
    const auto p = qv::rx::periodStart(justAfterMidnight, 15);
    EXPECT_EQ(p.hhmmss, 235945);
    EXPECT_EQ(p.date, (QDate{2024, 1, 2})); // the pass's date, not the period's
}

// With multi-decoding the hhmmss value falls several times a minute, and around midnight the
// period starts of successive passes fall on either day; the receive log's header follows only
// a change of the pass's own date.
TEST(PeriodStart, HeaderOnlyOnADateChange)
{
    const QDateTime base{QDate{2024, 1, 1}, QTime{23, 59, 0}, Qt::UTC};
    struct Pass
    {
        int secondsAfter, submode;
        bool header;
    };
    // clang-format off
    const Pass passes[] = {
        {0, 8, true},    // the first pass: no earlier date
        {2, 0, false},   // 235846 after 235858: the value falls, same day
        {4, 8, false},
        {15, 0, false},
        {62, 0, true},   // 00:00:02, the new day, looks back to 23:59:49
        {64, 4, false},  // 00:00:04 looks back to 23:59:36
        {66, 8, false},  // 00:00:06 looks back to 00:00:04
        {75, 0, false},  // 00:00:15 looks back to 00:00:02
        {80, 0, false},
    };
    // clang-format on
    QDate previous;
    int previousValue = 999999;
    int falls = 0;
    for (auto const &p : passes) {
        const auto start = qv::rx::periodStart(base.addSecs(p.secondsAfter), ZEL::Submode::period(p.submode));
        EXPECT_EQ(qv::rx::newLogDay(previous, start.date), p.header) << p.secondsAfter;
        falls += start.hhmmss < previousValue;
        previous = start.date;
        previousValue = start.hhmmss;
    }
    EXPECT_GE(falls, 3); // the old "value fell" rule would have written headers mid-day
}

TEST(FrameCache, DuplicatesWithinHalfAPeriod)
{
    const QDateTime now{QDate{2024, 5, 1}, QTime{10, 0, 0}, Qt::UTC};
    struct Case
    {
        int submode;
        qint64 agoMs;
        bool duplicate;
    };
    // clang-format off
    const Case cases[] = {
        {0, 7000, true}, {0, 7900, true}, {0, 8000, false}, {0, 0, true},
        {1, 4000, true}, {1, 5000, false}, {8, 1000, true}, {8, 2000, false},
        {0, -10000, true},        // within a period in the future: still the same frame
        {0, -3'600'000, false},   // an hour in the future: the clock was stepped back
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(qv::rx::isDuplicateFrame(now.addMSecs(-c.agoMs), now, ZEL::Submode::period(c.submode)), c.duplicate)
            << c.submode << " " << c.agoMs;
    EXPECT_FALSE(qv::rx::isDuplicateFrame(QDateTime(), now, 15));
}

TEST(FrameCache, PruneAfterAPass)
{
    struct Key
    {
        int submode;
        QString frame;
        bool operator==(Key const &) const = default;
    };
    struct Hash
    {
        std::size_t operator()(Key const &k) const { return qHash(k.frame) ^ std::size_t(k.submode); }
    };
    const QDateTime now{QDate{2024, 5, 1}, QTime{10, 0, 0}, Qt::UTC};
    std::unordered_map<Key, QDateTime, Hash> cache{
        {{0, "SIXTEENAGO01"}, now.addSecs(-16)},
        {{0, "FIFTEENAGO01"}, now.addSecs(-15)},
        {{8, "ULTRA5AGO001"}, now.addSecs(-5)},
        {{8, "ULTRA4AGO001"}, now.addSecs(-4)},
        {{0, "HOURAHEAD001"}, now.addSecs(3600)},
        {{0, "TENAHEAD0001"}, now.addSecs(10)},
        {{3, "DAMAGED00001"}, now},
    };
    EXPECT_EQ(qv::rx::pruneFrameCache(cache, now), 4);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(cache.count({0, "FIFTEENAGO01"}));
    EXPECT_TRUE(cache.count({8, "ULTRA4AGO001"}));
    EXPECT_TRUE(cache.count({0, "TENAHEAD0001"}));
}

// The frame's start within the minute to the nearest period boundary, plus the drift, modulo
// the period. The core's dt has the start delay taken off: an on-time frame in a window that
// starts at its period boundary reports 0, and the delay must not be taken off twice.
TEST(AutoSync, MeasurementToTheNearestBoundary)
{
    struct Case
    {
        const char *name;
        float dt;
        int syncStart, startDelay, period;
        qint64 drift;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"on time", 0.0f, 0, 500, 15, 0, 0},
        {"300 ms late", 0.3f, 0, 500, 15, 0, -300},
        {"300 ms early wraps below zero", -0.3f, 0, 500, 15, 0, 300},
        {"on time in a sliding window from 46 s", -1.0f, 552000, 500, 15, 0, 0},
        {"plus the drift", -1.0f, 552000, 500, 15, 200, 200},
        {"exactly half a period: the earlier boundary", 7.5f, 0, 500, 15, 0, -7500},
        {"drift and shift past a period", 0.3f, 0, 500, 15, -14900, -200},
        {"slow, 500 ms late", 0.5f, 360000, 500, 30, 0, -500},
        {"beyond the minute wraps to its start", 1.0f, 719000, 500, 15, 0, -916},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(qv::rx::autoSyncMeasurement(c.dt, c.syncStart, c.startDelay, c.period, c.drift), c.expected)
            << c.name;
}

TEST(AutoSync, RunningAverageOfAtMostSixty)
{
    QList<int> queue{200};
    int average = 0, count = 0;
    qv::rx::foldDriftMeasurements(queue, average, count, 100);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(average, 200); // the first measurement replaces the starting drift
    EXPECT_EQ(count, 2);
    queue = {100};
    qv::rx::foldDriftMeasurements(queue, average, count, 0);
    EXPECT_EQ(average, 150);
    EXPECT_EQ(count, 3);

    // From 60 samples on, each new measurement weighs 1/60; integer division truncates to zero.
    average = 0;
    count = 60;
    queue = {600};
    qv::rx::foldDriftMeasurements(queue, average, count, 0);
    EXPECT_EQ(average, 10);
    EXPECT_EQ(count, 60);
    queue = {-59};
    average = 0;
    qv::rx::foldDriftMeasurements(queue, average, count, 0);
    EXPECT_EQ(average, 0);

    // An empty queue leaves everything alone, also a zero count.
    queue.clear();
    average = 7;
    count = 0;
    qv::rx::foldDriftMeasurements(queue, average, count, 99);
    EXPECT_EQ(average, 7);
    EXPECT_EQ(count, 0);

    // 61 measurements from count 0: the count stops at 60.
    for (int i = 0; i < 61; ++i)
        queue.append(1000);
    qv::rx::foldDriftMeasurements(queue, average, count, 0);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(average, 1000);
}
