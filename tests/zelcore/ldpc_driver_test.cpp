// The decode driver: submode order, window bounds, events and per-thread decoders, with
// stand-in decoders that record their calls and plant events.
#include "zelcore/legacy_decoder.hpp"
#include "zelcore/legacy_decoder_driver.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace zelcore;

// One recorded decode_period call. The submode is the profile's own number (0, 1, 2, 4 or 8), not
// the index 0 to 4 used for starts and sizes.
struct Call
{
    int submode;
    int start;
    int count;
};

// What the stand-in decoders do; set per test.
thread_local std::vector<Call> g_calls;
// Thread-local, so a plant set by a test is not seen in threads that the test spawns; there it is
// empty and decode_period returns 0.
thread_local std::function<std::uint64_t(int submode, events::Callback const &)> g_plant;
// Counts constructions across all threads and is never reset, so tests compare it with a value
// read beforehand.
std::atomic<int> g_created{0};
std::atomic<bool> g_fail_creation{false};

template <typename Profile>
struct StandIn
{
    // The member's alignment raises that of the whole object to 64 bytes, which lets decode_period
    // check that the driver's storage honours it.
    alignas(64) char payload[64] = {};

    StandIn()
    {
        // Throws before the count goes up, so a failed construction does not show in g_created.
        if (g_fail_creation)
            throw std::bad_alloc();
        ++g_created;
    }

    std::uint64_t decode_period(DecodeState const &, events::Callback const &callback, int start, int count)
    {
        // Recorded before the plant runs, so a call whose plant throws is still counted.
        g_calls.push_back({Profile::submode, start, count});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(this) % 64, 0u);
        return g_plant ? g_plant(Profile::submode, callback) : 0;
    }
};

std::int64_t run(DecodeState const &state, events::Callback callback)
{
    return detail::drive<StandIn>(state, callback);
}

struct Recorder
{
    std::vector<events::Variant> events;
    events::Callback callback()
    {
        // The callback holds a pointer to this Recorder, which must stay in place and outlive
        // every use of it.
        return [this](events::Variant const &e) { events.push_back(e); };
    }
};

// Each index gets its own start and size, so a mixed-up index shows in the recorded calls: index 4
// gets start 5000 and size 500.
DecodeState state_with(int mask)
{
    DecodeState s;
    s.nsubmodes = mask;
    for (int i = 0; i < kSubmodes; ++i) {
        s.starts[i] = 1000 * (i + 1);
        s.sizes[i] = 100 * (i + 1);
    }
    return s;
}

TEST(DecodeDriver, VisitsSubmodesUltraFirstAndReportsEvents)
{
    g_calls.clear();
    g_plant = [](int submode, events::Callback const &cb) -> std::uint64_t {
        events::Decoded d;
        d.submode = submode;
        d.data = "ABCDEFGHIJKL";
        cb(d);
        return submode == 8 ? 2 : 1; // a re-reported frame counts once in its window
    };
    auto state = state_with(0x1F);
    state.sync_events = true;
    Recorder rec;
    // Ultra returns 2 and the other four 1 each, giving 6 although only five Decoded events are
    // sent: the total comes from the returned counts, not from counting events.
    EXPECT_EQ(run(state, rec.callback()), 6);

    ASSERT_EQ(g_calls.size(), 5u);
    // Submode numbers in visiting order, beside the index of each into starts and sizes; bit i of
    // the mask selects index i.
    const int order[] = {8, 4, 2, 1, 0};
    const int index[] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g_calls[i].submode, order[i]);
        EXPECT_EQ(g_calls[i].start, state.starts[index[i]]);
        EXPECT_EQ(g_calls[i].count, state.sizes[index[i]]);
    }

    // DecodeStarted; per window SyncStart then its Decoded; DecodeFinished last.
    ASSERT_EQ(rec.events.size(), 12u);
    EXPECT_EQ(std::get<events::DecodeStarted>(rec.events.front()).submodes, 0x1F);
    for (int i = 0; i < 5; ++i) {
        auto const &ss = std::get<events::SyncStart>(rec.events[1 + 2 * i]);
        EXPECT_EQ(ss.position, state.starts[index[i]]);
        EXPECT_EQ(std::get<events::Decoded>(rec.events[2 + 2 * i]).submode, order[i]);
    }
    EXPECT_EQ(std::get<events::DecodeFinished>(rec.events.back()).decoded, 6);
    // The plant outlives the test on this thread, and later tests that set none expect zero counts
    // and no planted events.
    g_plant = nullptr;
}

TEST(DecodeDriver, MasksWithoutSubmodes)
{
    // Bits 5 and 30 lie outside the five submode bits, so nothing runs, yet DecodeStarted still
    // carries the mask unchanged.
    for (int mask : {0, 0x20, 0x40000000}) {
        g_calls.clear();
        const int created = g_created;
        Recorder rec;
        EXPECT_EQ(run(state_with(mask), rec.callback()), 0);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(g_created, created) << "no decoder for an unselected submode";
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_EQ(std::get<events::DecodeStarted>(rec.events[0]).submodes, mask);
        EXPECT_EQ(std::get<events::DecodeFinished>(rec.events[1]).decoded, 0);
    }
}

TEST(DecodeDriver, WindowBounds)
{
    // The index must match the single bit set in mask, as 0x04 goes with index 2. The wanted
    // values are compared only when visited is true.
    struct Row
    {
        const char *name;
        int mask;
        int index;
        int start, count;
        bool visited;
        int want_start, want_count;
    };
    // A negative start moves to 0 without shortening the count: -5 with 1000 becomes 0 with 1000,
    // not 995. A start of 719999 is the last one accepted. The final row ends at 748000, past the
    // ring's 720000 samples, and reaches the decoder unsplit.
    const Row rows[] = {
        {"negative start", 0x01, 0, -5, 1000, true, 0, 1000},
        {"count cut to NMAX", 0x04, 2, 10, 500000, true, 10, 72000},
        {"start at the ring end", 0x02, 1, 720000, 100, false, 0, 0},
        {"last sample", 0x02, 1, 719999, 100, true, 719999, 100},
        {"zero count", 0x08, 3, 0, 0, false, 0, 0},
        {"negative count", 0x08, 3, 0, -3, false, 0, 0},
        {"wrapping window passed on", 0x10, 4, 700000, 48000, true, 700000, 48000},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.name);
        g_calls.clear();
        auto state = state_with(row.mask);
        state.starts[row.index] = row.start;
        state.sizes[row.index] = row.count;
        state.sync_events = true;
        Recorder rec;
        run(state, rec.callback());
        ASSERT_EQ(g_calls.size(), row.visited ? 1u : 0u);
        // With no plant set, a visited window adds just its SyncStart between DecodeStarted and
        // DecodeFinished.
        ASSERT_EQ(rec.events.size(), row.visited ? 3u : 2u);
        if (row.visited) {
            EXPECT_EQ(g_calls[0].start, row.want_start);
            EXPECT_EQ(g_calls[0].count, row.want_count);
            auto const &ss = std::get<events::SyncStart>(rec.events[1]);
            EXPECT_EQ(ss.position, row.want_start);
            EXPECT_EQ(ss.size, row.want_count);
        }
    }
}

TEST(DecodeDriver, SyncEventsOffAndEmptyCallback)
{
    g_calls.clear();
    int planted_calls = 0;
    // Captures a local by reference, so it has to be cleared before the test returns.
    g_plant = [&](int, events::Callback const &cb) -> std::uint64_t {
        ++planted_calls;
        cb(events::SyncState{});
        return 1;
    };
    Recorder rec;
    EXPECT_EQ(run(state_with(0x03), rec.callback()), 2);
    // DecodeStarted, one planted SyncState for each of the two windows, then DecodeFinished.
    ASSERT_EQ(rec.events.size(), 4u); // no SyncStart
    EXPECT_TRUE(std::holds_alternative<events::SyncState>(rec.events[1]));

    // An empty callback drops everything but the decoding still runs and counts.
    EXPECT_EQ(run(state_with(0x1F), events::Callback{}), 5);
    // Two calls from the first pass and five from the second. The plant invokes cb without testing
    // it, so the driver has to hand over something callable even when its caller's callback is
    // empty.
    EXPECT_EQ(planted_calls, 7);
    g_plant = nullptr;
}

TEST(DecodeDriver, ExceptionsLeaveThePass)
{
    g_calls.clear();
    g_plant = [](int submode, events::Callback const &) -> std::uint64_t {
        if (submode == 2)
            throw std::runtime_error("boom");
        return 1;
    };
    Recorder rec;
    EXPECT_THROW(run(state_with(0x1F), rec.callback()), std::runtime_error);
    // The order is 8, 4, 2, so the third window throws and submodes 1 and 0 are not reached.
    EXPECT_EQ(g_calls.size(), 3u) << "later windows are abandoned";
    EXPECT_FALSE(std::holds_alternative<events::DecodeFinished>(rec.events.back()));
    // A throwing callback leaves it too.
    g_plant = [](int, events::Callback const &cb) -> std::uint64_t {
        cb(events::Decoded{});
        return 1;
    };
    // Throws on Decoded alone, so DecodeStarted gets through and the exception starts inside the
    // decoder's call, then has to pass through the driver.
    EXPECT_THROW(run(state_with(0x01),
                     [](events::Variant const &e) {
                         if (std::holds_alternative<events::Decoded>(e))
                             throw std::logic_error("callback");
                     }),
                 std::logic_error);
    g_plant = nullptr;
}

TEST(DecodeDriver, DecodersArePerThreadAndCreatedOnce)
{
    // A fresh thread creates its decoders on first use, even for a skipped window, and keeps them.
    std::thread([] {
        const int before = g_created;
        auto state = state_with(0x1F);
        // Past the ring's end, so the window is skipped; its mask bit is still set, which is what
        // gets the decoder made.
        state.starts[4] = 800000; // Ultra skipped, its decoder still made
        run(state, {});
        EXPECT_EQ(g_created - before, 5);
        run(state, {});
        EXPECT_EQ(g_created - before, 5);
    }).join();
    // Two threads at once each make their own.
    const int before = g_created;
    std::thread t1([] { run(state_with(0x01), {}); });
    std::thread t2([] { run(state_with(0x01), {}); });
    t1.join();
    t2.join();
    EXPECT_EQ(g_created - before, 2);
}

TEST(DecodeDriver, FailedCreationLeavesNoDecoder)
{
    // A new thread is needed because this one may already hold a decoder for submode 0 from
    // earlier tests, and then no constructor would run.
    std::thread([] {
        g_fail_creation = true;
        EXPECT_THROW(run(state_with(0x01), {}), std::bad_alloc);
        // The flag is shared by all threads, so it must be cleared before the retry and before any
        // other test creates a decoder.
        g_fail_creation = false;
        const int before = g_created;
        // Zero because no plant is set in this thread; the creation count below shows that the
        // retry built a decoder.
        EXPECT_EQ(run(state_with(0x01), {}), 0);
        EXPECT_EQ(g_created - before, 1) << "the next pass tries again";
    }).join();
}

TEST(LegacyDecode, SilenceDecodesNothing)
{
    DecodeState state;
    state.samples.assign(kRingSamples, 0);
    state.nsubmodes = 0x10;
    state.starts[4] = 0;
    state.sizes[4] = 48000;
    state.high_frequency = 5000;
    Recorder rec;
    EXPECT_EQ(legacy_decode(state, rec.callback()), 0);
    // A lower bound, since other events may come between the first and the last.
    ASSERT_GE(rec.events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<events::DecodeStarted>(rec.events.front()));
    EXPECT_EQ(std::get<events::DecodeFinished>(rec.events.back()).decoded, 0);
}

} // namespace
