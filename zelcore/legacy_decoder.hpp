#pragma once
// Entry point of the decoder core: decodes one period window for every selected submode of a
// 60-second receive ring and reports the pass as events.
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"

#include <cstdint>

namespace zelcore {

// Visits Ultra, Slow, Turbo, Fast, Normal (mask bits 0x10 .. 0x01). `callback` may be empty.
// Returns the number of decodes (also carried by DecodeFinished). Exceptions pass through.
std::int64_t legacy_decode(DecodeState const &state, events::Callback callback);

} // namespace zelcore
