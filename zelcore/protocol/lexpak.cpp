#include "zelcore/protocol/lexpak.hpp"

#include "zelcore/protocol/lexpak_data.hpp"

#include <algorithm>
#include <cstring>

namespace zelcore::protocol::lexpak {

namespace {

std::vector<Entry> makeMap()
{
    std::vector<Entry> map(LEXPAK_SIZE);
    for (std::uint32_t i = 0; i < LEXPAK_SIZE; ++i) {
        std::uint32_t const offset = data::kWordOffsets[i];
        map[i] = Entry{data::kWordBytes + offset, data::kWordOffsets[i + 1] - offset - 1, i};
    }
    return map;
}

std::vector<Entry> const &mapEntries()
{
    static std::vector<Entry> const map = makeMap();
    return map;
}

// The lookup index: every index sorted by its word (byte order, a word before every longer word
// that it begins), and the greatest word length. The order is computed when the program is
// built; only the view is made here.
struct DictionaryIndex
{
    std::uint32_t const *sorted;
    std::size_t maxLength;
};

DictionaryIndex const &dictionary_index()
{
    static DictionaryIndex const index{data::kSortedIndices, data::kMaxWordLength};
    return index;
}

// Digit values and the positions (in the digit list) of the stoppers whose flag bit is set.
struct Parsed
{
    std::vector<std::uint32_t> digits;
    std::vector<std::uint64_t> separators;
};

Parsed parseDigits(std::vector<bool> const &bits)
{
    Parsed parsed;
    std::size_t const n = bits.size();
    std::size_t i = 0;
    while (n - i >= 4) {
        std::uint32_t const v = (bits[i] << 3) | (bits[i + 1] << 2) | (bits[i + 2] << 1) | bits[i + 3];
        if (v < 7 && i + 4 < n && bits[i + 4])
            parsed.separators.push_back(parsed.digits.size());
        parsed.digits.push_back(v);
        i += v >= 7 ? 4 : 5;
        if (i > n)
            break;
    }
    return parsed;
}

void appendBits(std::vector<bool> &out, std::uint32_t value, unsigned width)
{
    for (unsigned b = width; b-- > 0;)
        out.push_back((value >> b) & 1u);
}

} // namespace

Entry const *EntryTable::data() const { return mapEntries().data(); }

namespace detail {

bool in_charset(unsigned char c)
{
    return c == 0x0A || c == 0x1A || (c >= 0x20 && c <= 0x60) || (c >= 0x7B && c <= 0x7E) || c == 0xA1 || c == 0xBF ||
           (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

std::uint32_t max_word_length() { return data::kMaxWordLength; }

std::vector<bool> build_code(unsigned int index, bool separator)
{
    std::vector<std::uint32_t> continuers;
    unsigned int x = index / 7;
    while (x > 0) {
        --x;
        continuers.push_back(7 + x % 9);
        x /= 9;
    }
    std::vector<bool> out;
    out.reserve(continuers.size() * 4 + 5);
    for (auto it = continuers.rbegin(); it != continuers.rend(); ++it)
        appendBits(out, *it, 4);
    appendBits(out, (index % 7) * 2 + (separator ? 1 : 0), 5);
    return out;
}

} // namespace detail

std::vector<bool> codeword(unsigned int index, bool separator, unsigned int, unsigned int, unsigned int)
{
    return detail::build_code(index, separator);
}

unsigned int lookup(char const *text, bool *found)
{
    if (found)
        *found = false;
    if (!text || !*text)
        return 0;
    DictionaryIndex const &index = dictionary_index();
    std::vector<Entry> const &map = mapEntries();
    std::size_t const limit = std::min(std::strlen(text), index.maxLength);

    // [lo, hi) holds the words that begin with the first n - 1 bytes of the text; the word made
    // of exactly those bytes, if any, comes first. Narrow by one byte at a time.
    std::uint32_t const *lo = index.sorted;
    std::uint32_t const *hi = index.sorted + LEXPAK_SIZE;
    bool matched = false;
    unsigned int best = 0;
    for (std::size_t n = 1; n <= limit; ++n) {
        int const c = static_cast<unsigned char>(text[n - 1]);
        auto byteAt = [&](std::uint32_t i) {
            Entry const &e = map[i];
            return e.length >= n ? static_cast<unsigned char>(e.text[n - 1]) : -1;
        };
        lo = std::partition_point(lo, hi, [&](std::uint32_t i) { return byteAt(i) < c; });
        hi = std::partition_point(lo, hi, [&](std::uint32_t i) { return byteAt(i) == c; });
        if (lo == hi)
            break;
        if (map[*lo].length == n) {
            matched = true;
            best = map[*lo].index;
        }
    }
    if (found)
        *found = matched;
    return best;
}

unsigned int lookup(std::string const &text, bool *found) { return lookup(text.c_str(), found); }

bool exists(std::string const &text, unsigned int *index)
{
    bool found = false;
    unsigned int const i = lookup(text, &found);
    if (index)
        *index = i;
    return found && LEXPAK_MAP[i].length == text.size();
}

CompressedText compress(std::string const &text)
{
    // Bytes outside the character set cannot be covered; they are left out and counted with the
    // next code word, so that the counts always describe a true prefix of the text.
    std::string kept;
    std::vector<std::size_t> origin; // position in text of each kept byte
    kept.reserve(text.size());
    origin.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (detail::in_charset(static_cast<unsigned char>(text[i]))) {
            kept.push_back(text[i]);
            origin.push_back(i);
        }
    }

    struct Piece
    {
        unsigned int index;
        bool flag;
        std::size_t end; // position in kept after the piece (and its blank)
    };
    std::vector<Piece> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t const blank = kept.find(' ', start);
        bool const last = blank == std::string::npos;
        std::size_t const stop = last ? kept.size() : blank;
        if (start == stop) {
            // A leading blank or a further blank of a run: the one-character blank word.
            if (!last) {
                bool found = false;
                unsigned int const i = lookup(" ", &found);
                if (found)
                    pieces.push_back({i, false, start + 1});
            }
        } else {
            std::size_t p = start;
            while (p < stop) {
                bool found = false;
                unsigned int const i = lookup(kept.substr(p, stop - p), &found);
                if (!found)
                    break;
                p += LEXPAK_MAP[i].length;
                bool const flag = !last && p >= stop;
                pieces.push_back({i, flag, flag ? p + 1 : p});
            }
        }
        if (last)
            break;
        start = stop + 1;
    }

    CompressedText out;
    out.reserve(pieces.size());
    std::size_t done = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::size_t const end = k + 1 == pieces.size() ? text.size() : origin[pieces[k].end - 1] + 1;
        out.emplace_back(detail::build_code(pieces[k].index, pieces[k].flag), static_cast<unsigned int>(end - done));
        done = end;
    }
    return out;
}

std::string decompress(std::vector<bool> const &bits)
{
    if (bits.size() < 4)
        return {};
    Parsed const parsed = parseDigits(bits);
    std::vector<Entry> const &map = mapEntries();

    std::string out;
    std::size_t nextSeparator = 0;
    std::size_t j = 0;
    while (j < parsed.digits.size()) {
        std::uint64_t d = 0;
        unsigned k = 0;
        while (j < parsed.digits.size() && parsed.digits[j] >= 7) {
            d = d * 9 + (parsed.digits[j] - 7);
            ++k;
            ++j;
            if (k > 7 || d >= LEXPAK_SIZE)
                return {};
        }
        if (j == parsed.digits.size())
            return {};
        std::uint64_t const index = detail::kBase[k] + 7 * d + parsed.digits[j];
        if (index >= LEXPAK_SIZE)
            break;
        Entry const &e = map[index];
        out.append(e.text, e.length);
        if (nextSeparator < parsed.separators.size() && parsed.separators[nextSeparator] == j) {
            out.push_back(' ');
            ++nextSeparator;
        }
        ++j;
    }
    return out;
}

} // namespace zelcore::protocol::lexpak
