#pragma once
// The input of one decode pass: a copy of the receive ring with its parameters, the pass
// options, the own packed callsign and the callsign hints.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelcore {

inline constexpr int kRingSamples = 720000; // 60 s at 12000 samples/s
inline constexpr int kSubmodes = 5;

struct DecodeState
{
    std::vector<std::int16_t> samples; // the whole ring, kRingSamples entries
    // Parameter block of the shared decode buffer, same order.
    std::int32_t utc = 0;       // period start, hhmmss
    std::int32_t frequency = 0; // operator's audio offset, Hz
    bool newdat = false;
    std::int32_t low_frequency = 0; // search limits, Hz
    std::int32_t high_frequency = 0;
    bool sync_events = false;
    std::int32_t kin = 0;
    std::array<std::int32_t, kSubmodes> starts{}; // per submode 0, 1, 2, 4, 8
    std::array<std::int32_t, kSubmodes> sizes{};
    std::int32_t nsubmodes = 0; // 0x01 Normal, 0x02 Fast, 0x04 Turbo, 0x08 Slow, 0x10 Ultra
    // Pass options.
    bool deep = false;
    std::int64_t drift_ms = 0;
    // Own callsign: standard callsign number in bits 0..27, bit 28 portable; 0 for none.
    std::uint32_t my_call = 0;
    // Hints, most recently heard first. Masks have bit 1 << submode number.
    std::vector<std::uint32_t> heard_calls;
    std::vector<float> heard_call_dts;      // s, drift added; NaN when unknown
    std::vector<std::uint64_t> heard_texts; // 50-bit packed compound callsigns
    std::vector<float> heard_text_dts;
    std::vector<std::string> heard_frames; // 12 frame characters each
    std::vector<std::uint32_t> heard_call_masks;
    std::vector<std::uint32_t> heard_text_masks;
    std::vector<std::uint32_t> heard_frame_masks;
};

} // namespace zelcore
