#pragma once
// Event records of a decode pass, as the decoder core reports them.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zelcore::events {

struct DecodeStarted
{
    std::int32_t submodes = 0; // the pass's submode mask, as given
};

struct SyncStart
{
    std::int32_t position = 0; // first sample of the window, 0..719999
    std::int32_t size = 0;     // samples in the window
};

// 32 bits whose meaning follows SyncState::type.
union SyncValue {
    std::int32_t count; // type 0: Costas symbols (of 21) carrying the expected tone
    float score;        // type 1: sync score of the decoded signal
};

struct SyncState
{
    std::int32_t type = 0; // 0 candidate, 1 decoded frame
    std::int32_t submode = 0;
    float frequency = 0.0f; // Hz
    float dt = 0.0f;        // s
    SyncValue sync{0};
};

struct Decoded
{
    std::int32_t utc = 0; // period start, hhmmss
    std::int32_t snr = 0; // dB
    float dt = 0.0f;      // s, start delay removed
    float frequency = 0.0f;
    std::string data;      // the 12 frame characters
    std::int32_t type = 0; // frame-type bits: 1 first, 2 last, 4 fast data
    float quality = 0.0f;  // 1 - errors/60
    std::int32_t submode = 0;
};

struct DecodeFinished
{
    std::int64_t decoded = 0;
};

// Never emitted.
struct Spectrum
{
    std::vector<float> values;
};

using Variant = std::variant<DecodeStarted, SyncStart, SyncState, Decoded, DecodeFinished, Spectrum>;
using Callback = std::function<void(Variant const &)>;

} // namespace zelcore::events
