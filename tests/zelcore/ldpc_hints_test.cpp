// Callsign hints: what decoded frames record, the merge, ageing, limits and what a pass gets.
#include "zelcore/decoder/callsign_hints.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace {

using zelcore::CallsignHints;
using zelcore::DecodeState;
using zelcore::events::Decoded;
namespace vc = zelcore::protocol::varicode;
using namespace std::chrono_literals;

// An arbitrary origin far from the clock's epoch, so that subtracting the 600 s window used below
// never goes negative. The tests build their times from it and don't read a clock.
const CallsignHints::TimePoint t0 = CallsignHints::TimePoint{} + 100000s;

// The portable flag is discarded here, so the result is the bare number. A test that expects a
// portable entry has to OR in bit 28 itself.
std::uint32_t number_of(std::string const &call)
{
    bool portable = false;
    return vc::pack_callsign(call, &portable);
}

// Kind 0 serves both heartbeats and CQs: bit 15 of the grid field tells them apart, with the
// packed grid below it.
std::string heartbeat(std::string const &call, bool cq = false)
{
    return vc::pack_compound_frame(call, 0, static_cast<unsigned short>(vc::pack_grid("FN42") | (cq ? 0x8000 : 0)), 0);
}

std::string compound(std::string const &call, unsigned char kind)
{
    return vc::pack_compound_frame(call, kind, vc::pack_grid("FN42"), 0);
}

// Builds the 72 bits by hand: the value 3 in the top three bits, the sender in bits 33 to 60, the
// recipient in bits 5 to 32 and five zero bits. Each call has 28 bits, so a larger number would
// spill into the field above. The portable flag is the top bit of the separate last byte.
std::string directed(std::string const &sender, bool portable)
{
    const std::uint64_t v =
        (std::uint64_t{3} << 61) | (std::uint64_t{number_of(sender)} << 33) | (std::uint64_t{number_of("W2XYZ")} << 5);
    return vc::pack72bits(v, static_cast<std::uint8_t>(portable ? 0x80 : 0x00));
}

Decoded frame(std::string data, int submode, float dt = 0.5f, int type = 3)
{
    Decoded d;
    d.data = std::move(data);
    d.submode = submode;
    d.dt = dt;
    d.type = type;
    return d;
}

// The drift must be in the state before fill() runs, because the time offsets are adjusted to it.
// The hints are taken by non-const reference since filling also drops aged entries from the
// memory.
DecodeState filled(CallsignHints &hints, CallsignHints::TimePoint now, std::int64_t drift_ms = 0)
{
    DecodeState s;
    s.drift_ms = drift_ms;
    hints.fill(s, now);
    return s;
}

TEST(CallsignHints, WhatEachFrameKindRecords)
{
    struct Row
    {
        const char *name;
        Decoded decoded;
        std::size_t calls, texts, frames;
    };
    // The last three columns are the expected sizes of heard, texts and frames. Standard calls are
    // kept as numbers and compound ones as texts. Only a heartbeat also keeps its whole frame,
    // which a CQ does not, and a group name leaves just the frame.
    const Row rows[] = {
        {"directed", frame(directed("K1ABC", false), 0), 1, 0, 0},
        {"heartbeat, standard call", frame(heartbeat("K1ABC"), 0), 1, 0, 1},
        {"CQ, standard call", frame(heartbeat("K1ABC", true), 0), 1, 0, 0},
        {"heartbeat, compound call", frame(heartbeat("VE3/K1ABC"), 0), 0, 1, 1},
        {"compound, compound call", frame(compound("VE3/K1ABC", 1), 0), 0, 1, 0},
        {"compound directed, compound call", frame(compound("VE3/K1ABC", 2), 0), 0, 0, 0},
        {"compound directed, standard call", frame(compound("K1ABC", 2), 0), 1, 0, 0},
        {"fast data", frame(directed("K1ABC", false), 0, 0.5f, 4 | 3), 0, 0, 0},
        {"data frame", frame(vc::pack72bits(std::uint64_t{1} << 63 | 12345, 0), 0), 0, 0, 0},
        {"short text", frame("K1ABC", 0), 0, 0, 0},
        {"not a payload", frame("K1ABC/ FN42?", 0), 0, 0, 0},
        {"group recipient only", frame(heartbeat("@HB"), 0), 0, 0, 1},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.name);
        CallsignHints hints;
        hints.note(row.decoded, t0, 0);
        EXPECT_EQ(hints.heard.size(), row.calls);
        EXPECT_EQ(hints.texts.size(), row.texts);
        EXPECT_EQ(hints.frames.size(), row.frames);
    }
    CallsignHints hints;
    hints.note(frame(directed("K1ABC", false), 2, 1.25f), t0, 0);
    ASSERT_EQ(hints.heard.size(), 1u);
    EXPECT_EQ(hints.heard[0].call, number_of("K1ABC"));
    // Submode n sets bit n, so submode 2 gives 1 << 2 = 0x004.
    EXPECT_EQ(hints.heard[0].submodes, 0x004u);
    EXPECT_FLOAT_EQ(hints.heard[0].dt, 1.25f);
}

TEST(CallsignHints, MergeKeepsOneEntryWithItsSubmodeHistory)
{
    CallsignHints hints;
    hints.note(frame(directed("K1ABC", false), 0), t0, 0);
    hints.note(frame(directed("W2XYZ", false), 0), t0 + 1s, 0);
    hints.note(frame(directed("K1ABC", true), 1), t0 + 2s, 0); // now portable, in Fast
    ASSERT_EQ(hints.heard.size(), 2u);
    // Bit 28 is not part of a call's identity: the portable sighting updates the existing K1ABC
    // entry and moves it ahead of W2XYZ instead of adding a third one.
    EXPECT_EQ(hints.heard.front().call, number_of("K1ABC") | 1u << 28) << "newest at the front, portable";
    EXPECT_EQ(hints.heard.front().submodes, 0x003u);

    const auto s = filled(hints, t0 + 10s);
    ASSERT_EQ(s.heard_calls.size(), 2u);
    EXPECT_EQ(s.heard_call_masks[0], 0x003u);
    EXPECT_EQ(s.heard_calls[1], number_of("W2XYZ"));
}

// Each submode of a station ages by itself. At 700 s the Fast sighting is 100 s old and keeps
// K1ABC alive, while its Normal bit has expired.
TEST(CallsignHints, AgeingAndMasks)
{
    CallsignHints hints;
    hints.note(frame(directed("W2XYZ", false), 8), t0, 0);        // Ultra, then silent
    hints.note(frame(directed("K1ABC", false), 0), t0, 0);        // Normal at t0
    hints.note(frame(directed("K1ABC", false), 1), t0 + 600s, 0); // Fast 600 s later
    auto s = filled(hints, t0 + 700s);
    ASSERT_EQ(s.heard_calls.size(), 1u) << "a station last heard 700 s ago is removed";
    EXPECT_EQ(s.heard_calls[0], number_of("K1ABC"));
    EXPECT_EQ(s.heard_call_masks[0], 0x002u) << "Normal 700 s ago is out of the window";

    CallsignHints edge;
    edge.note(frame(directed("K1ABC", false), 0), t0, 0);
    // The window includes its end: an age of exactly 600 s still counts, 601 s does not.
    EXPECT_EQ(filled(edge, t0 + 600s).heard_calls.size(), 1u);
    EXPECT_EQ(filled(edge, t0 + 601s).heard_calls.size(), 0u);
    // Ageing erases the entry from the memory itself, not just from what the pass receives.
    EXPECT_TRUE(edge.heard.empty());
}

TEST(CallsignHints, DriftMovesTheTimeOffset)
{
    CallsignHints hints;
    hints.note(frame(directed("K1ABC", false), 0, 0.5f), t0, 200);
    hints.note(frame(heartbeat("VE3/K1ABC"), 0, 0.5f), t0, 200);
    hints.note(frame(directed("W2XYZ", false), 0, NAN), t0, 200);
    // The offset shifts by the change in drift since the frame was noted: 0.5 s + (500 - 200) ms =
    // 0.8 s.
    const auto s = filled(hints, t0 + 1s, 500);
    ASSERT_EQ(s.heard_call_dts.size(), 2u);
    // W2XYZ was noted last, so it comes first. An unknown offset stays NaN, and the station is
    // still passed.
    EXPECT_TRUE(std::isnan(s.heard_call_dts[0]));
    EXPECT_NEAR(s.heard_call_dts[1], 0.8f, 1e-6f);
    ASSERT_EQ(s.heard_text_dts.size(), 1u);
    EXPECT_NEAR(s.heard_text_dts[0], 0.8f, 1e-6f);
}

TEST(CallsignHints, Limits)
{
    CallsignHints hints;
    // 33 stations: the 32 most recent are passed.
    for (int i = 0; i < 33; ++i) {
        // The digit is i % 10 and the letter counts the tens, so the calls are distinct: 0 gives
        // K0AAC, 32 gives K2ADC. A repeat would merge and leave fewer than 33 stations.
        const std::string call = "K" + std::to_string(i % 10) + "A" + std::string(1, char('A' + i / 10)) + "C";
        hints.note(frame(directed(call, false), 0), t0 + std::chrono::seconds(i), 0);
    }
    // 601 distinct heartbeat frames: the oldest goes.
    for (int i = 0; i < 601; ++i)
        hints.note_heartbeat("HB" + std::to_string(1000000000 + i), t0 + std::chrono::milliseconds(i), 0);
    EXPECT_EQ(hints.frames.size(), 600u);
    EXPECT_EQ(hints.frames.back().frame, "HB1000000001");
    // At 40 s nothing has aged out, so the sizes below come from the limits alone. The memory
    // holds 600 frames, but a pass gets only the newest 150.
    const auto s = filled(hints, t0 + 40s);
    EXPECT_EQ(s.heard_calls.size(), 32u);
    EXPECT_EQ(s.heard_calls.front(), hints.heard.front().call);
    EXPECT_EQ(s.heard_frames.size(), 150u);
    EXPECT_EQ(s.heard_frames.front(), "HB1000000600");
    EXPECT_EQ(s.heard_frame_masks.front(), 0x001u);
    EXPECT_EQ(s.heard_call_dts.size(), 32u);
    EXPECT_EQ(s.heard_call_masks.size(), 32u);
}

// The state starts with leftovers from an earlier pass. fill() must clear them even when it has
// nothing to add, or stale hints would be used again.
TEST(CallsignHints, EmptyMemoryStillSetsMyCall)
{
    CallsignHints hints;
    hints.my_call = 12345;
    DecodeState s;
    s.heard_calls = {1, 2};
    s.heard_frames = {"x"};
    hints.fill(s, t0);
    EXPECT_EQ(s.my_call, 12345u);
    EXPECT_TRUE(s.heard_calls.empty() && s.heard_call_dts.empty() && s.heard_call_masks.empty());
    EXPECT_TRUE(s.heard_texts.empty() && s.heard_text_dts.empty() && s.heard_text_masks.empty());
    EXPECT_TRUE(s.heard_frames.empty() && s.heard_frame_masks.empty());
}

} // namespace

namespace {

// Frames from the air: random texts of any kind keep the memory's invariants.
TEST(CallsignHints, RandomFramesKeepTheInvariants)
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";
    // The fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(9);
    CallsignHints hints;
    // -1 and 99 are no usable bit positions for a submode mask, so note() has to cope with them.
    const int submodes[] = {0, 1, 2, 4, 8, 3, -1, 99};
    for (int n = 0; n < 3000; ++n) {
        Decoded d;
        // Most texts are 12 to 14 characters long, around the 12 of a real frame; every 50th has 0
        // to 13, which includes the empty string.
        const std::size_t length = (n % 50 == 0) ? rng() % 14 : 12 + rng() % 3;
        for (std::size_t i = 0; i < length; ++i)
            d.data += (n % 7 == 0) ? static_cast<char>(rng() % 256) : kAlphabet[rng() % 64];
        // Purely random texts would seldom repeat a station. A real heartbeat's first six
        // characters with a random rest give frames that share their leading bits but differ at
        // the end.
        if (n % 3 == 0)
            d.data = heartbeat(n % 2 ? "K1ABC" : "VE3/K1ABC").substr(0, 6) + d.data.substr(0, 6);
        d.type = static_cast<int>(rng() % 8);
        d.submode = submodes[rng() % 8];
        d.dt = (n % 11 == 0) ? INFINITY : static_cast<float>(rng() % 100) / 10.0f;
        hints.note(d, t0 + std::chrono::seconds(n), static_cast<std::int64_t>(rng() % 1000));
    }
    EXPECT_LE(hints.frames.size(), 600u);
    // Without these three checks the loops below could pass on empty lists.
    EXPECT_FALSE(hints.heard.empty());
    EXPECT_FALSE(hints.texts.empty());
    EXPECT_FALSE(hints.frames.empty());
    std::set<std::uint32_t> calls;
    for (auto const &h : hints.heard) {
        // The mask strips the portable flag, so one call stored both with and without it would
        // count as a duplicate.
        EXPECT_TRUE(calls.insert(h.call & ((1u << 28) - 1)).second);
        EXPECT_GT(h.call & ((1u << 28) - 1), 0u);
        EXPECT_LT(h.call & ((1u << 28) - 1), 262177560u);
    }
    std::set<std::string> frames;
    for (auto const &f : hints.frames)
        EXPECT_TRUE(frames.insert(f.frame).second);
    // Frames were noted in rising time order, so newest first means that no entry is later than
    // the one before it.
    for (std::size_t i = 1; i < hints.heard.size(); ++i)
        EXPECT_GE(hints.heard[i - 1].when, hints.heard[i].when);
    // The last frame was noted at 2999 s, so sightings from before 2400 s are now out of the
    // window.
    const auto s = filled(hints, t0 + 3000s);
    EXPECT_LE(s.heard_calls.size(), 32u);
    EXPECT_EQ(s.heard_calls.size(), s.heard_call_dts.size());
    EXPECT_EQ(s.heard_texts.size(), s.heard_text_masks.size());
    EXPECT_LE(s.heard_frames.size(), 150u);
}

} // namespace
