#pragma once
// The decoder's memory of heard standard callsigns, compound callsigns and heartbeat frames,
// from which each decode pass gets its callsign hints.
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace zelcore {

class CallsignHints
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Masks here have bit 1 << submode number (0x001 Normal ... 0x100 Ultra).
    struct Heard
    {
        std::uint32_t call = 0; // number in bits 0..27, portable flag in bit 28
        TimePoint when{};
        float dt = 0.0f; // s, the pass's clock drift removed
        std::array<TimePoint, 9> last_heard{};
        std::uint32_t submodes = 0;
    };

    struct HeardText
    {
        std::uint64_t value = 0; // 50-bit packed compound callsign
        TimePoint when{};
        float dt = 0.0f;
        std::array<TimePoint, 9> last_heard{};
        std::uint32_t submodes = 0;
    };

    struct HeardFrame
    {
        std::string frame;
        TimePoint when{};
        std::array<TimePoint, 9> last_heard{};
        std::uint32_t submodes = 0;
    };

    // Records what a decoded frame tells about heard stations.
    void note(events::Decoded const &decoded, TimePoint now, std::int64_t drift_ms);
    void note_heartbeat(std::string frame, TimePoint now, int submode);
    void note_text(std::uint64_t value, TimePoint now, float dt, std::int64_t drift_ms, int submode);
    // Prunes old entries and writes my_call and the eight hint vectors of `state`.
    void fill(DecodeState &state, TimePoint now);

    // Guards every member below; the decoder writes my_call under it.
    std::mutex mutex;
    std::uint32_t my_call = 0;
    std::deque<Heard> heard;
    std::deque<HeardText> texts;
    std::deque<HeardFrame> frames;
};

} // namespace zelcore
