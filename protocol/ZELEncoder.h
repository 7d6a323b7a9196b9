#pragma once
// The frame encoder: one frame (12 frame characters and its frame-type bits) into the 79 tones
// of 8-FSK that the modulator sends.
#include <array>

namespace ZEL {

namespace Costas {
using Set = std::array<std::array<int, 7>, 3>;
// Set 0 for Normal, set 1 for the other submodes.
extern const std::array<Set, 2> array;
} // namespace Costas

// `type`: frame-type bits (low 3 used); `costas`: one Costas set; `message`: the first 12
// characters are the frame; `tones`: 79 ints written. Throws std::runtime_error
// "Invalid character in message" for a character outside the frame alphabet, writing nothing.
void encode(int type, Costas::Set const &costas, const char *message, int *tones);

} // namespace ZEL
