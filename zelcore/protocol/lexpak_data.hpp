#pragma once
// The LEXPAK dictionary as built into the program: one constant blob shared by the decoder core
// and the application codec (generated at build time from resources/lexpak/words.txt).
#include <cstdint>

namespace zelcore::protocol::lexpak::data {

// The words in index order, each followed by a NUL byte (Latin-1 bytes).
extern const char kWordBytes[];
// Bytes of kWordBytes, not counting the string literal's final NUL.
extern const std::uint32_t kWordBytesSize;
// kWordOffsets[i] is the offset of word i in kWordBytes; entry 262,144 is kWordBytesSize, so the
// length of word i is kWordOffsets[i + 1] - kWordOffsets[i] - 1.
extern const std::uint32_t kWordOffsets[];
// All indices sorted by their words in byte order (a word before every longer word it begins).
extern const std::uint32_t kSortedIndices[];
// The greatest word length of the dictionary.
extern const std::uint32_t kMaxWordLength;

} // namespace zelcore::protocol::lexpak::data
