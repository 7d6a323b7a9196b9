#pragma once
// LEXPAK word compression, decoder-core twin (standard library only).
//
// A fixed dictionary of 262,144 words is shared by all stations. A text is cut into
// blank-separated words, each covered from left to right by the longest dictionary words that
// begin it; each dictionary word travels as the (7,9)-dense code word of its index: continuer
// digits 7..15 in 4 bits, then a stopper digit 0..6 in 4 bits followed by a flag bit that says
// whether a blank followed the word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelcore::protocol::lexpak {

// One dictionary word. The length always equals the length of the text; every operation goes
// by the length.
struct Entry
{
    char const *text;     // NUL-terminated Latin-1 bytes
    std::uint32_t length; // number of characters
    std::uint32_t index;  // code index, 0 to LEXPAK_SIZE - 1
};

inline constexpr std::uint32_t LEXPAK_SIZE = 262144;

// Read-only view of the dictionary in index order, whose entries are derived from the built-in
// word data on first use (thread-safe). Usable from static initialisers.
class EntryTable
{
public:
    Entry const &operator[](std::size_t i) const { return data()[i]; }
    std::size_t size() const { return LEXPAK_SIZE; }
    Entry const *data() const;
    Entry const *begin() const { return data(); }
    Entry const *end() const { return data() + size(); }
};

// The dictionary in index order: LEXPAK_MAP[i].index == i.
inline constexpr EntryTable LEXPAK_MAP{};

// One code word and the number of characters of the input text that it stands for.
using CompressedText = std::vector<std::pair<std::vector<bool>, unsigned int>>;

// The code word of an index; width, stoppers and continuers are ignored (always 4, 7 and 9).
std::vector<bool> codeword(unsigned int index, bool separator, unsigned int bits, unsigned int s, unsigned int c);

// Compresses a text of Latin-1 bytes. The character counts of the result always add up to a
// prefix of the text: a byte outside the dictionary's character set is dropped and counted with
// the next code word (with the last one at the end of the text).
CompressedText compress(std::string const &text);

// Expands code-word bits. Malformed bits end the expansion; a code word cut short or with too
// many continuers empties the whole result.
std::string decompress(std::vector<bool> const &bits);

// Index of the longest dictionary word that begins the text; found is cleared (and 0 returned)
// when none does. The string form stops at the first NUL byte.
unsigned int lookup(std::string const &text, bool *found);
unsigned int lookup(char const *text, bool *found);

// True when the text itself is a dictionary word. The index of the longest dictionary word
// beginning the text (0 when none) is written to index when it is not null.
bool exists(std::string const &text, unsigned int *index);

namespace detail {

// The code word of an index with 4-bit digits, 7 stoppers and 9 continuers.
std::vector<bool> build_code(unsigned int index, bool separator);

// True for the 103 bytes of the dictionary's character set.
bool in_charset(unsigned char c);

// The greatest length of a dictionary word.
std::uint32_t max_word_length();

// Code index base(k) of the first code word with k continuers, k = 0 to 7.
inline constexpr std::uint32_t kBase[8] = {0, 7, 70, 637, 5740, 51667, 465010, 4185097};

} // namespace detail

} // namespace zelcore::protocol::lexpak
