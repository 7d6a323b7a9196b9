#pragma once
// The decoder core's frame encoder: one frame (12 frame characters and its frame-type bits)
// into the 79 tones of the air format, identical to the application's encoder.
#include <array>

namespace zelcore {

// `type`: frame-type bits (low 3 used); `costas`: one Costas set; `message`: the first 12
// characters are the frame; `tones`: 79 ints written. Throws std::runtime_error
// "Invalid character in message" for a character outside the frame alphabet; no tone is
// written then.
void legacy_encode(int type, std::array<std::array<int, 7>, 3> const &costas, const char *message, int *tones);

} // namespace zelcore
