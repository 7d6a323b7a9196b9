/*
 * Converts numbers, checksums and text to and from the character strings and bit lists that
 * messages are built of. Numbers travel either as 12 characters of six bits each or as base-41
 * groups of three characters per 16 bits; the 32- and 64-bit forms and both checksums are built
 * from that 16-bit group. The Huffman coder works on whatever table the caller passes and
 * exchanges std::vector<bool> lists, which the bit helpers convert to integers and strings,
 * highest bit first. Apart from the constant tables set up at the top, the functions share no
 * state.
 */
#include "zelcore/protocol/varicode.hpp"

#include "zelcore/protocol/crc.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace zelcore::protocol::varicode {

namespace tables {
namespace {
HuffTable buildHuffman()
{
    HuffTable m;
    // emplace keeps the first entry if a character were listed twice.
    for (const auto &h : kHuffmanList)
        m.emplace(std::string(1, h.character), std::string(h.code));
    return m;
}
std::vector<CommandEntry> buildCommands()
{
    std::vector<CommandEntry> v;
    for (const auto &c : kCommandList)
        v.push_back({std::string(c.text), c.number});
    return v;
}
template <std::size_t N>
std::vector<TypeEntry> buildTypes(const std::array<TypeText, N> &a)
{
    std::vector<TypeEntry> v;
    for (const auto &t : a)
        v.push_back({t.number, std::string(t.text)});
    return v;
}
} // namespace

// These tables are filled during static initialisation, whose order across translation units is
// not fixed, so static initialisers elsewhere must not rely on them. base_calls() builds its map
// on first use and has no such limit.
const HuffTable kHuffman = buildHuffman();
const std::vector<CommandEntry> kDirectedCommands = buildCommands();
const std::unordered_set<int> kSnrCommands(kSnrCommandNumbers.begin(), kSnrCommandNumbers.end());
const std::vector<TypeEntry> kCqTypes = buildTypes(kCqList);
const std::vector<TypeEntry> kHeartbeatTypes = buildTypes(kHeartbeatList);

const std::unordered_map<std::string, std::int32_t> &base_calls()
{
    static const std::unordered_map<std::string, std::int32_t> map = [] {
        std::unordered_map<std::string, std::int32_t> m;
        for (std::size_t i = 0; i < kBaseCallList.size(); ++i)
            m.emplace(std::string(kBaseCallList[i]), static_cast<std::int32_t>(baseCallNumber(i)));
        return m;
    }();
    return map;
}
} // namespace tables

namespace {
constexpr std::string_view kAlphabet = tables::kAlphabet;
constexpr std::string_view kAlphabet72 = tables::kAlphabet72;

// Fixed ASCII set, independent of the locale that std::isspace would consult. The unsigned
// parameter keeps bytes from 0x80 up from turning negative.
inline bool isCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Signed result, so that -1 can mark a character outside the alphabet.
inline long long position(std::string_view alphabet, char c)
{
    const auto p = alphabet.find(c);
    return p == std::string_view::npos ? -1 : static_cast<long long>(p);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// 72-bit payload
// ---------------------------------------------------------------------------------------------
std::string pack72bits(std::uint64_t value, std::uint8_t rem)
{
    std::string out(12, '0');
    // Ten characters carry bits 63 to 4 of the value, with the shift falling from 58 to 4. The
    // eleventh joins the value's low 4 bits to the top 2 of rem, and the twelfth holds the other
    // 6. For value 1 and rem 0x41 the last two positions are 5 and 1.
    for (int k = 0; k < 10; ++k)
        out[std::size_t(k)] = kAlphabet72[(value >> (58 - 6 * k)) & 63];
    out[10] = kAlphabet72[((value & 15) << 2) | (rem >> 6)];
    out[11] = kAlphabet72[rem & 63];
    return out;
}

namespace detail {
bool try_unpack72bits(const std::string &text, std::uint64_t *value, std::uint8_t *rem)
{
    // Both outputs are zeroed before any check, so a failed call leaves zeros and not stale data.
    // Either pointer may be null, and characters after the twelfth are ignored.
    if (value)
        *value = 0;
    if (rem)
        *rem = 0;
    if (text.size() < 12)
        return false;
    std::uint64_t pos[12];
    for (std::size_t k = 0; k < 12; ++k) {
        const auto p = kAlphabet72.find(text[k]);
        // A position of 64 or more would not fit in six bits and would spill into the neighbouring
        // field.
        if (p == std::string_view::npos || p >= 64)
            return false;
        pos[k] = p;
    }
    std::uint64_t v = 0;
    for (int k = 0; k < 10; ++k)
        v |= pos[k] << (58 - 6 * k);
    // The upper four bits of the eleventh character complete the value; its lower two go to rem
    // below.
    v |= (pos[10] >> 2) & 63;
    if (value)
        *value = v;
    if (rem)
        *rem = static_cast<std::uint8_t>(((pos[10] & 3) * 64 + pos[11]) & 255);
    return true;
}
} // namespace detail

std::uint64_t unpack72bits(const std::string &text, std::uint8_t *rem)
{
    // Returns 0 for malformed text as well as for a packed zero; callers that must tell them apart
    // need detail::try_unpack72bits.
    std::uint64_t value = 0;
    detail::try_unpack72bits(text, &value, rem);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Checksums and base-41 numbers
// ---------------------------------------------------------------------------------------------
std::string checksum16(const std::string &input) { return pack16bits(crc::kermit16(input.data(), input.size())); }
// Recomputes and compares the strings, so the checksum must match exactly, including its length
// and letter case.
bool checksum16_valid(const std::string &checksum, const std::string &input) { return checksum16(input) == checksum; }
std::string checksum32(const std::string &input) { return pack32bits(crc::bzip2_32(input.data(), input.size())); }
bool checksum32_valid(const std::string &checksum, const std::string &input) { return checksum32(input) == checksum; }

// Only the low five bits count, so 32 gives the same character as 0.
std::string pack5bits(std::uint8_t packed) { return std::string(1, kAlphabet[packed & 31]); }
// Reduces modulo 41, so 41 gives the same character as 0.
std::string pack6bits(std::uint8_t packed) { return std::string(1, kAlphabet[packed % 41]); }

std::uint8_t unpack5bits(const std::string &value)
{
    // at(0) throws std::out_of_range for an empty string. A character outside the alphabet has
    // position -1, which the cast turns into 255.
    return static_cast<std::uint8_t>(position(kAlphabet, value.at(0)));
}
std::uint8_t unpack6bits(const std::string &value) { return unpack5bits(value); }

std::string pack16bits(std::uint16_t packed)
{
    std::string out;
    // Base-41 digits, highest first, with 1681 = 41 * 41. The largest input, 65535, gives digits
    // 38, 40 and 17, so the first digit never passes 38.
    out += kAlphabet[packed / 1681];
    out += kAlphabet[(packed % 1681) / 41];
    out += kAlphabet[packed % 41];
    return out;
}
std::string pack32bits(std::uint32_t packed)
{
    // High half first; the unpackers depend on this order and on three characters per 16 bits.
    return pack16bits(std::uint16_t(packed >> 16)) + pack16bits(std::uint16_t(packed));
}
std::string pack64bits(std::uint64_t packed)
{
    return pack32bits(std::uint32_t(packed >> 32)) + pack32bits(std::uint32_t(packed));
}

std::uint16_t unpack16bits(const std::string &value)
{
    if (value.size() < 3)
        return 0;
    const long long sum =
        position(kAlphabet, value[0]) * 1681 + position(kAlphabet, value[1]) * 41 + position(kAlphabet, value[2]);
    // Three base-41 digits reach 68920, more than 16 bits hold; such a group yields 0 instead of
    // wrapping round.
    if (sum >= 65536)
        return 0;
    return static_cast<std::uint16_t>(sum);
}
std::uint32_t unpack32bits(const std::string &value)
{
    if (value.size() < 6)
        return 0;
    // Each half is decoded by itself, so a group that is out of range zeroes its own 16 bits and
    // leaves the other half intact.
    return (std::uint32_t(unpack16bits(value.substr(0, 3))) << 16) | unpack16bits(value.substr(3, 3));
}
std::uint64_t unpack64bits(const std::string &value)
{
    if (value.size() < 12)
        return 0;
    return (std::uint64_t(unpack32bits(value.substr(0, 6))) << 32) | unpack32bits(value.substr(6, 6));
}

// ---------------------------------------------------------------------------------------------
// Huffman coder
// ---------------------------------------------------------------------------------------------
HuffTable default_huff_table() { return tables::kHuffman; }

HuffEncoding huff_encode(const HuffTable &huff, const std::string &text)
{
    std::vector<std::string> keys;
    keys.reserve(huff.size());
    for (const auto &kv : huff)
        keys.push_back(kv.first);
    // Longest keys come first so that the scan below takes the longest match. Two different keys
    // of one length cannot both match at the same place, so the second criterion only fixes the
    // order and does not affect the result.
    std::sort(keys.begin(), keys.end(), [](const std::string &a, const std::string &b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        return a > b;
    });

    HuffEncoding out;
    std::size_t p = 0;
    while (p < text.size()) {
        bool found = false;
        for (const auto &key : keys) {
            // An empty key would match everywhere without advancing p and loop forever. Near the
            // end compare() sees a shorter substring, so a key running past the text does not
            // match.
            if (!key.empty() && text.compare(p, key.size(), key) == 0) {
                out.emplace_back(int(key.size()), str_to_bits(huff.at(key)));
                p += key.size();
                found = true;
                break;
            }
        }
        // A byte that no key covers is skipped without an entry, so the lengths in the result can
        // add up to less than the text size.
        if (!found)
            ++p;
    }
    return out;
}

std::string huff_decode(const HuffTable &huff, const std::vector<bool> &bits)
{
    struct Node
    {
        int child[2] = {-1, -1};
        bool leaf = false;
        char character = 0;
    };
    // The code tree lives in a vector with node 0 as its root and -1 for a missing child. Nodes
    // link by index because emplace_back may move them, which would break pointers.
    std::vector<Node> tree(1);
    for (const auto &[key, code] : huff) {
        if (key.empty())
            continue;
        int n = 0;
        for (char c : code) {
            const int b = c == '1' ? 1 : 0;
            if (tree[std::size_t(n)].child[b] < 0) {
                // The current size is the index the new node is about to get, so it is stored
                // before the node is added.
                tree[std::size_t(n)].child[b] = int(tree.size());
                tree.emplace_back();
            }
            n = tree[std::size_t(n)].child[b];
        }
        tree[std::size_t(n)].leaf = true;
        // Only the first byte of a key is kept, which is the whole key in the default table.
        tree[std::size_t(n)].character = key[0];
    }

    std::string text;
    int n = 0;
    for (bool bit : bits) {
        const int next = tree[std::size_t(n)].child[bit ? 1 : 0];
        // Bits that follow no code end the decoding, and the text so far is returned. A code cut
        // short at the end adds nothing: with codes 0 for A and 10 for B, the bits 0101 give AB
        // and the last 1 is dropped.
        if (next < 0)
            break;
        n = next;
        if (tree[std::size_t(n)].leaf) {
            text += tree[std::size_t(n)].character;
            n = 0;
        }
    }
    return text;
}

std::unordered_set<std::string> huff_valid_chars(const HuffTable &huff)
{
    std::unordered_set<std::string> keys;
    for (const auto &kv : huff)
        keys.insert(kv.first);
    return keys;
}

// ---------------------------------------------------------------------------------------------
// Bit lists
// ---------------------------------------------------------------------------------------------
std::vector<bool> int_to_bits(std::uint64_t value, int expected)
{
    std::vector<bool> bits;
    // Bits are gathered lowest first and padded before the reversal, so the padding ends up as
    // leading zeros: 5 with expected 5 gives 00101. A value needing more bits than expected is not
    // cut, and 0 with expected 0 gives an empty list.
    while (value) {
        bits.push_back(value & 1);
        value >>= 1;
    }
    while (int(bits.size()) < expected)
        bits.push_back(false);
    std::reverse(bits.begin(), bits.end());
    return bits;
}

std::uint64_t bits_to_int(std::vector<bool>::const_iterator start, int n)
{
    // The caller must guarantee n readable bits from start. Beyond 64 bits the earliest ones are
    // shifted out, and n of zero or less returns 0.
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++start)
        v = (v << 1) | (*start ? 1u : 0u);
    return v;
}

std::uint64_t bits_to_int(const std::vector<bool> &value) { return bits_to_int(value.begin(), int(value.size())); }

std::string bits_to_str(const std::vector<bool> &value)
{
    std::string s;
    s.reserve(value.size());
    for (bool b : value)
        s += b ? '1' : '0';
    return s;
}

std::vector<bool> str_to_bits(const std::string &bits)
{
    std::vector<bool> v;
    v.reserve(bits.size());
    for (char c : bits)
        v.push_back(c == '1');
    return v;
}

std::vector<bool> bytes_to_bits(const char *bits, int n)
{
    std::vector<bool> v;
    for (int i = 0; i < n; ++i)
        v.push_back(bits[i] == 1);
    return v;
}

std::vector<bool> bits_list_to_bits(const std::vector<std::vector<bool>> &list)
{
    std::vector<bool> v;
    for (const auto &l : list)
        v.insert(v.end(), l.begin(), l.end());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------
std::string lstrip(const std::string &text) { return detail::trim_left(text); }
std::string rstrip(const std::string &text) { return detail::trim_right(text); }

std::string escape(const std::string &text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // ASCII passes through unchanged, backslashes included. Other bytes become a six-character
        // escape with lower-case hex digits, so 0xE9 is written as \U00e9.
        if (c < 0x80) {
            out += ch;
        } else {
            out += "\\U00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string unescape(const std::string &text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The bound on i + 5 makes sure that the marker and all four hex digits lie inside the
        // text before they are read.
        if (text[i] == '\\' && i + 5 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
            int code = 0;
            bool ok = true;
            for (std::size_t k = 2; k < 6; ++k) {
                const int h = hexValue(text[i + k]);
                if (h < 0) {
                    // With a bad digit the backslash is copied as ordinary text below, and
                    // scanning resumes at the character after it.
                    ok = false;
                    break;
                }
                code = code * 16 + h;
            }
            if (ok) {
                if (code <= 0x7F)
                    out += static_cast<char>(code);
                i += 6;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

namespace detail {

std::string format_snr(int snr)
{
    if (snr < -60 || snr > 60)
        return {};
    char buf[16];
    // The width counts the minus sign, hence 3 for negatives: -5 gives -05, 5 gives +05 and 0
    // gives +00. Values beyond 60 either way have already returned an empty string.
    std::snprintf(buf, sizeof buf, "%s%0*d", snr >= 0 ? "+" : "", snr < 0 ? 3 : 2, snr);
    return buf;
}

std::string trim_left(const std::string &text)
{
    // Text made only of blanks leaves i at the size, for which substr returns an empty string.
    std::size_t i = 0;
    while (i < text.size() && isCSpace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}

std::string trim_right(const std::string &text)
{
    std::size_t n = text.size();
    while (n > 0 && isCSpace(static_cast<unsigned char>(text[n - 1])))
        --n;
    return text.substr(0, n);
}

std::string upper(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::uint8_t pack_num_qtstyle(const std::string &text, bool *ok)
{
    // strtol sets errno only on failure, so it must be cleared first for the ERANGE test to mean
    // anything.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Fails when no digits are found or the number leaves the int range, which matters where long
    // is wider. Leading blanks and trailing text are accepted, so 12abc reads as 12.
    if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    // Clamping to -30..31 before the offset keeps results within 1 to 62, so -99 and -30 both give
    // 1, and the 0 returned on failure stays distinct.
    return static_cast<std::uint8_t>(std::clamp<long>(v, -30, 31) + 31);
}

int mwatts_to_dbm(int mwatts)
{
    // Takes the first entry in table order that reaches the wanted power, so the result depends on
    // how the table is sorted. Powers above every entry give 60 dBm.
    for (const auto &p : policy::kPowerReferences)
        if (p.mw >= mwatts)
            return p.dbm;
    return 60;
}

int dbm_to_mwatts(int dbm)
{
    // The same first-match search by dBm; its fallback of 1000000 mW equals the 60 dBm used above.
    for (const auto &p : policy::kPowerReferences)
        if (p.dbm >= dbm)
            return p.mw;
    return 1000000;
}

} // namespace detail

} // namespace zelcore::protocol::varicode
