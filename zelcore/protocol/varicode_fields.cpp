// The core's callsign, grid, number and command packing and its callsign and command tests.
#include "zelcore/protocol/varicode.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace zelcore::protocol::varicode {

namespace {
// Both directions of the field coding depend on the order of this alphabet: alnumIndex turns a
// character into its position and alnumAt turns the position back, so reordering it would change
// the packed numbers.
constexpr std::string_view kAlphanumeric = tables::kAlphanumeric;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool isDigitOrUpper(char c) { return isDigit(c) || isUpper(c); }
inline bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Position in the alphanumeric alphabet; a character outside it wraps (no meaningful number).
inline std::uint64_t alnumIndex(char c)
{
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(c == 0 ? -1 : static_cast<std::int64_t>(kAlphanumeric.find(c))));
}

inline char alnumAt(std::uint64_t i)
{
    // operator[] on a string_view does no bounds check, so this test is what turns an oversized
    // packed number into an exception for the unpackers.
    if (i >= kAlphanumeric.size())
        throw std::out_of_range("string_view::at");
    return kAlphanumeric[i];
}

// Place values of the 11 positions of a 50-bit text field, most significant first. Neighbouring
// values differ by a factor of 38, except that positions 3 and 7 hold only a slash-or-blank choice
// and so take a factor of 2: 38 * 38 * 38 = 54872 for position 7, then 2 * 54872 = 109744 for
// position 6.
constexpr std::uint64_t kPlace50[11] = {
    17391168553984ull, 457662330368ull, 12043745536ull, 6021872768ull, 158470336ull, 4170272ull,
    109744ull,         54872ull,        1444ull,        38ull,         1ull,
};

// Scans the table in order and compares exactly, including case and blanks, so the first entry
// wins if a text occurs twice. The 0 for an unknown text may also be a real number, so callers
// must test found, which has to be a valid pointer.
int commandNumber(const std::string &command, bool *found)
{
    for (const auto &c : tables::kDirectedCommands)
        if (c.text == command) {
            *found = true;
            return c.number;
        }
    *found = false;
    return 0;
}

template <std::size_t N>
bool contains(const std::array<int, N> &set, int n)
{
    return std::find(set.begin(), set.end(), n) != set.end();
}

// Second stage for texts that already have the compound shape. Slashes do not count towards the
// limit of 9 characters. With a slash, only the part before the first one is tested, and it must
// not be a reserved entry; the letter-digit test then no longer applies.
bool isValidCompound(const std::string &text)
{
    const auto slashes = std::count(text.begin(), text.end(), '/');
    if (text.empty() || std::int64_t(text.size()) - slashes >= 10)
        return false;
    const auto slash = text.find('/');
    if (slash != std::string::npos)
        return tables::base_calls().count(text.substr(0, slash)) == 0;
    if (text[0] == '@')
        return true;
    if (text.size() < 3)
        return false;
    return detail::has_letter_digit_pair(text);
}

inline bool equalsNoCase(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Length of a command starting at pos, or 0 when none starts there.
std::size_t commandAt(const std::string &text, std::size_t pos)
{
    auto startsWith = [&](std::string_view word) {
        // The subtraction is unsigned and would wrap for a pos beyond the end; the check below
        // runs before the first call of this lambda.
        if (text.size() - pos < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (!equalsNoCase(text[pos + i], word[i]))
                return false;
        return true;
    };
    if (pos >= text.size())
        return 0;
    // Punctuation commands are tried first and need no separator after them, so text may follow
    // directly.
    for (auto word : tables::kPunctuationCommands)
        if (startsWith(word))
            return word.size();
    for (auto word : tables::kWordCommands) {
        if (!startsWith(word))
            continue;
        const std::size_t after = pos + word.size();
        // A word counts only when the text ends or a blank follows, which keeps it from matching
        // the start of a longer word. On a failed boundary the loop goes on, so a later table
        // entry can still match.
        if (after == text.size() || text[after] == ' ')
            return word.size();
    }
    const char c = text[pos];
    if (c == '?' || c == '>' || c == ' ')
        return 1;
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Shape tests
// ---------------------------------------------------------------------------------------------
namespace detail {

// True when a digit and an upper-case letter stand next to each other in either order. Writing the
// bound as i + 1 < size keeps an empty text from wrapping the unsigned size.
bool has_letter_digit_pair(const std::string &text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char a = text[i], b = text[i + 1];
        if ((isDigit(a) && isUpper(b)) || (isUpper(a) && isDigit(b)))
            return true;
    }
    return false;
}

// Accepts one or two leading characters, a digit and up to three upper-case letters, with an
// optional "/P" that is not counted. K1ABC matches with its digit second, KN4CRD with its digit
// third. This tests shape only: "111" passes here and is refused later by is_valid_callsign.
bool has_base_callsign_shape(const std::string &text)
{
    std::string_view r(text);
    if (r.size() >= 2 && r.substr(r.size() - 2) == "/P")
        r.remove_suffix(2);
    if (r.size() < 2 || r.size() > 6)
        return false;
    auto restUpper = [&](std::size_t from) { return std::all_of(r.begin() + std::ptrdiff_t(from), r.end(), isUpper); };
    if (r.size() <= 5 && isDigitOrUpper(r[0]) && isDigit(r[1]) && restUpper(2))
        return true;
    return r.size() >= 3 && isDigitOrUpper(r[0]) && isDigitOrUpper(r[1]) && isDigit(r[2]) && restUpper(3);
}

// Tests a leading character plus at most 10 more, all digits, upper-case letters or slashes, with
// the last one not a slash. A leading "@" may either be that first character or stand in front of
// it, hence the two starting points tried at the end.
bool has_compound_callsign_shape(const std::string &text)
{
    if (text.empty() || !isDigitOrUpper(text.back()))
        return false;
    auto fits = [&](std::size_t first) {
        if (first >= text.size())
            return false;
        const char f = text[first];
        if (!(isDigitOrUpper(f) || f == '/' || f == '@'))
            return false;
        const std::string_view rest = std::string_view(text).substr(first + 1);
        if (!std::all_of(rest.begin(), rest.end(), [](char c) { return isDigitOrUpper(c) || c == '/'; }))
            return false;
        // Every split into up to 2 characters, an optional "/", up to 3, an optional "/" and up to 3.
        for (std::size_t a = 0; a <= 2; ++a)
            for (int s1 = 0; s1 <= 1; ++s1)
                for (std::size_t b = 0; b <= 3; ++b)
                    for (int s2 = 0; s2 <= 1; ++s2) {
                        // What remains after the fixed parts must be the last group of 0 to 3
                        // characters. The groups may contain slashes themselves, so a rest of up
                        // to 8 characters fits without separators; 9 need a slash at rest[2] or
                        // rest[5], and 10 need one at both rest[2] and rest[6].
                        const std::size_t fixed = a + std::size_t(s1) + b + std::size_t(s2);
                        if (fixed > rest.size() || rest.size() - fixed > 3)
                            continue;
                        if (s1 && rest[a] != '/')
                            continue;
                        if (s2 && rest[a + std::size_t(s1) + b] != '/')
                            continue;
                        return true;
                    }
        return false;
    };
    if (fits(0))
        return true;
    return text[0] == '@' && fits(1);
}

bool match_command(const std::string &text, std::size_t position, std::string &command, std::size_t &end)
{
    if (position >= text.size())
        return false;
    std::size_t stop = 0;
    // A command behind the white space is preferred over the blank itself. For " ?" at position 0
    // the result is " ?" with end 2; for a lone " " nothing follows, so the second attempt below
    // returns the blank as the command.
    if (std::isspace(static_cast<unsigned char>(text[position]))) {
        const std::size_t n = commandAt(text, position + 1);
        if (n)
            stop = position + 1 + n;
    }
    if (!stop) {
        const std::size_t n = commandAt(text, position);
        if (!n)
            return false;
        stop = position + n;
    }
    // The text is copied as written, including the leading white space and the original case.
    // command and end are left untouched when nothing matches.
    command = text.substr(position, stop - position);
    end = stop;
    return true;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Callsigns
// ---------------------------------------------------------------------------------------------
std::uint32_t pack_callsign(const std::string &callsign, bool *portable)
{
    const auto &bc = tables::base_calls();
    if (const auto it = bc.find(callsign); it != bc.end())
        return static_cast<std::uint32_t>(it->second);

    std::string s = callsign;
    if (s.size() >= 3 && s.compare(s.size() - 2, 2, "/P") == 0) {
        s.resize(s.size() - 2);
        if (portable)
            *portable = true;
    }
    // Seven-character calls of this prefix lose one character to fit the six positions: 3DA0XYZ
    // becomes 3D0XYZ. unpack_callsign reverses this.
    if (s.rfind("3DA0", 0) == 0)
        s = "3D0" + s.substr(4);
    // A 3X prefix followed by a letter is shortened to Q, so 3XA1BC becomes QA1BC and its digit
    // lands in the third position. unpack_callsign maps Q plus a letter back to 3X.
    if (s.rfind("3X", 0) == 0 && s.size() > 2 && std::isalpha(static_cast<unsigned char>(s[2])))
        s = "Q" + s.substr(2);

    const std::size_t n = s.size();
    if (n < 2 || n > 6)
        return 0;

    // Blanks are added so that the call's digit can land at index 2. K1ABC fits as " K1ABC"; KN4CR
    // fails with a leading blank, because N would be at index 2, and fits as "KN4CR ". The first
    // candidate that passes the test below is used.
    std::vector<std::string> candidates;
    switch (n) {
    case 6:
        candidates = {s};
        break;
    case 5:
        candidates = {" " + s, s + " "};
        break;
    case 4:
        candidates = {" " + s + " ", s + "  "};
        break;
    case 3:
        candidates = {" " + s + "  ", s + "   "};
        break;
    default:
        candidates = {" " + s + "   "};
        break;
    }

    auto spaceOrAlnum = [](char c) { return c == ' ' || isAlnum(c); };
    auto spaceOrUpper = [](char c) { return c == ' ' || isUpper(c); };
    for (const auto &c : candidates) {
        if (c.size() != 6 || !spaceOrAlnum(c[0]) || !spaceOrAlnum(c[1]) || !isDigit(c[2]) || !spaceOrUpper(c[3]) ||
            !spaceOrUpper(c[4]) || !spaceOrUpper(c[5]))
            continue;
        // The radices after the first character are 36, 10, 27, 27 and 27. The last three
        // positions count from alphabet index 10, which is why 10 is subtracted here and added
        // again in unpack_callsign.
        std::uint64_t v = alnumIndex(c[0]);
        v = 36 * v + alnumIndex(c[1]);
        v = 10 * v + alnumIndex(c[2]);
        v = 27 * v + alnumIndex(c[3]) - 10;
        v = 27 * v + alnumIndex(c[4]) - 10;
        v = 27 * v + alnumIndex(c[5]) - 10;
        return static_cast<std::uint32_t>(v);
    }
    return 0;
}

std::string unpack_callsign(std::uint32_t value, bool portable)
{
    // Reserved numbers are looked up before the arithmetic decoding, and portable has no effect on
    // them. The table is keyed by text, so this is a linear scan over its values.
    for (const auto &[text, number] : tables::base_calls())
        if (static_cast<std::uint32_t>(number) == value)
            return text;

    std::string word;
    // The divisors are the products of the radices to the right: 27 * 27 * 27 = 19683, times 10 =
    // 196830, times 36 = 7085880. The first quotient has no modulo, so too large a value reaches
    // the range check in alnumAt.
    word += alnumAt(value / 7085880);
    word += alnumAt((value / 196830) % 36);
    word += alnumAt((value / 19683) % 10);
    word += alnumAt((value / 729) % 27 + 10);
    word += alnumAt((value / 27) % 27 + 10);
    word += alnumAt(value % 27 + 10);

    // The prefixes are restored before trimming, while the characters are still at their fixed
    // positions.
    if (word.rfind("3D0", 0) == 0)
        word = "3DA0" + word.substr(3);
    if (word[0] == 'Q' && isUpper(word[1]))
        word = "3X" + word.substr(1);
    if (portable)
        word = detail::trim_right(detail::trim_left(word)) + "/P";
    return detail::trim_right(detail::trim_left(word));
}

// Tries the reserved table, then the base shape, then the compound shape, and the first that
// matches decides. A text of base shape that fails the tests there, such as K1 (too short) or 111
// (no letter), is not tried as a compound call. isCompound may be null.
bool is_valid_callsign(const std::string &callsign, bool *isCompound)
{
    auto setCompound = [&](bool v) {
        if (isCompound)
            *isCompound = v;
    };
    if (tables::base_calls().count(callsign)) {
        setCompound(false);
        return true;
    }
    if (detail::has_base_callsign_shape(callsign)) {
        setCompound(false);
        return callsign.size() >= 3 && detail::has_letter_digit_pair(callsign);
    }
    if (detail::has_compound_callsign_shape(callsign)) {
        const bool r = isValidCompound(callsign);
        // For this shape the compound flag equals the verdict, so a refused text is also reported
        // as not compound.
        setCompound(r);
        return r;
    }
    setCompound(false);
    return false;
}

bool is_compound_callsign(const std::string &callsign)
{
    bool compound = false;
    return is_valid_callsign(callsign, &compound) && compound;
}

bool is_group_allowed(const std::string &group) { return tables::base_calls().count(group) != 0; }

// ---------------------------------------------------------------------------------------------
// Alphanumeric fields
// ---------------------------------------------------------------------------------------------
std::uint64_t pack_alphanumeric50(const std::string &text)
{
    std::string s;
    for (char c : text)
        if (c != 0 && kAlphanumeric.find(c) != std::string_view::npos)
            s += c;
    // A blank is inserted where a reserved position holds something other than a slash. This must
    // happen before position 7 is examined, because it shifts the text: KN4CRD/P becomes "KN4
    // CRD/P", whose slash then already stands at index 7.
    if (s.size() >= 4 && s[3] != '/')
        s.insert(s.begin() + 3, ' ');
    if (s.size() >= 8 && s[7] != '/')
        s.insert(s.begin() + 7, ' ');
    if (s.size() <= 10)
        s.resize(11, ' ');

    std::uint64_t v = 0;
    for (std::size_t p = 0; p < 11; ++p) {
        const std::uint64_t digit = (p == 3 || p == 7) ? (s[p] == '/' ? 1 : 0) : alnumIndex(s[p]);
        v += digit * kPlace50[p];
    }
    return v;
}

std::string unpack_alphanumeric50(std::uint64_t packed)
{
    std::string word;
    for (std::size_t p = 0; p < 11; ++p) {
        // Dividing by the place value leaves the higher positions in the quotient, and the modulo
        // removes them. Position 0 has 39 values, one more than the other character positions.
        const std::uint64_t q = packed / kPlace50[p];
        if (p == 3 || p == 7)
            word += q % 2 ? '/' : ' ';
        else
            word += alnumAt(p == 0 ? q % 39 : q % 38);
    }
    // Padding and the blanks of the two reserved positions go together, so blanks that were inside
    // the packed text do not come back either.
    word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
    return word;
}

// Packs the first four characters, padding short texts with blanks, and puts the flag in bit 21.
// The first two positions use the whole index with radix 37; the last two count from alphabet
// index 10 with radix 27.
std::uint32_t pack_alphanumeric22(const std::string &text, bool flag)
{
    std::string s = text;
    if (s.size() < 4)
        s.resize(4, ' ');
    const std::uint64_t v =
        729 * (37 * alnumIndex(s[0]) + alnumIndex(s[1])) + 27 * (alnumIndex(s[2]) - 10) + (alnumIndex(s[3]) - 10);
    return static_cast<std::uint32_t>(v + (flag ? 0x200000u : 0u));
}

std::string unpack_alphanumeric22(std::uint32_t packed, bool *flag)
{
    if (flag)
        *flag = (packed & 0x200000u) != 0;
    const std::uint32_t v = packed & ~0x200000u;
    // The flag bit is removed first. The limit follows from the first position: 37 * 729 = 26973,
    // and 39 * 26973 - 1 = 1051946 is the last value whose first index stays below 39.
    if (v > 1051946)
        throw std::out_of_range("string_view::at");
    std::string word;
    word += alnumAt(v / 26973);
    word += alnumAt((v / 729) % 37);
    word += alnumAt((v / 27) % 27 + 10);
    word += alnumAt(v % 27 + 10);
    return word;
}

// ---------------------------------------------------------------------------------------------
// Grid locators
// ---------------------------------------------------------------------------------------------
std::string deg2grid(float dlong, float dlat)
{
    if (dlong < -180)
        dlong += 360;
    if (dlong > 180)
        dlong -= 360;
    const int x = int(60.0 * (180.0 - dlong) / 5.0);
    const float latSum = dlat + 90.0f;
    const int y = int(60.0 * latSum / 2.5);
    std::string g(6, ' ');
    g[0] = char('A' + x / 240);
    g[1] = char('A' + y / 240);
    g[2] = char('0' + (x % 240) / 24);
    g[3] = char('0' + (y % 240) / 24);
    g[4] = char('a' + x % 24);
    g[5] = char('a' + y % 24);
    return g;
}

std::pair<float, float> grid2deg(const std::string &grid)
{
    // A locator without a full subsquare gets "mm", which places the result near the middle of the
    // square. Shorter texts are filled up with m so that the six reads below stay in bounds.
    std::string g = grid.size() <= 5 ? grid.substr(0, 4) + "mm" : grid.substr(0, 6);
    if (g.size() < 6)
        g.resize(6, 'm');
    auto up = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    auto low = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    g[0] = up(g[0]);
    g[1] = up(g[1]);
    g[4] = low(g[4]);
    g[5] = low(g[5]);
    auto code = [&g](std::size_t i) { return int(static_cast<unsigned char>(g[i])); };
    // The added 0.5 selects the centre of the subsquare. For m this is 12.5 cells of 5 minutes,
    // about 1.04 degrees of longitude, and 12.5 cells of 2.5 minutes, about 0.52 degrees of
    // latitude.
    const float lonMinutes = 5.0f * (float(code(4) - 'a') + 0.5f) / 60.0f;
    const float latMinutes = 2.5f * (float(code(5) - 'a') + 0.5f) / 60.0f;
    const double dlong = 180.0 - 20.0 * (code(0) - 'A') - 2.0 * (code(2) - '0') - double(lonMinutes);
    const double dlat = -90.0 + 10.0 * (code(1) - 'A') + (code(3) - '0') + double(latMinutes);
    return {float(dlong), float(dlat)};
}

// Uses the first four characters after trimming; a shorter text gives nmaxgrid instead of a
// position.
std::uint16_t pack_grid(const std::string &grid)
{
    const std::string g = detail::trim_right(detail::trim_left(grid));
    if (g.size() < 4)
        return tables::nmaxgrid;
    const auto [dlong, dlat] = grid2deg(g.substr(0, 4));
    const float latSum = dlat + 90.0f;
    // The longitude band is multiplied by 180 and the latitude added. JJ00 has its centre near
    // -1.04, 0.52, so the band is (-1 + 180) / 2 = 89 and the result 89 * 180 + 90 = 16110.
    // unpack_grid turns this into 89 * 2 - 178 = 0 and 90 - 90 = 0, which deg2grid writes as JJ00.
    return static_cast<std::uint16_t>(((int(dlong) + 180) / 2) * 180 + int(latSum));
}

std::string unpack_grid(std::uint16_t value)
{
    if (value > tables::nbasegrid)
        return {};
    float dlong = float(value / 180) * 2.0f - 178.0f;
    if (value >= tables::nbasegrid)
        dlong -= 360.0f;
    const float dlat = float(value % 180) - 90.0f;
    return deg2grid(dlong, dlat).substr(0, 4);
}

// ---------------------------------------------------------------------------------------------
// Numbers and commands
// ---------------------------------------------------------------------------------------------
std::uint8_t pack_num(const std::string &text, bool *ok)
{
    int v = 0;
    try {
        // stoi skips leading white space and stops at the first character that is no digit, so
        // "5x" is read as 5. Text without a number and numbers too large for int both throw and
        // end in the handler.
        v = std::stoi(text, nullptr, 10);
    } catch (const std::exception &) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (v < -31 || v > 31) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    // Valid results run from 33 to 95, for example -5 gives 59, so 0 stays free to mean that there
    // is no number.
    return static_cast<std::uint8_t>(v + 64);
}

// Reads the number as pack_num does but without a range limit, and returns it converted from dBm
// to milliwatts. A 0 with ok false means the text held no number.
int pack_pwr(const std::string &text, bool *ok)
{
    int v = 0;
    try {
        v = std::stoi(text, nullptr, 10);
    } catch (const std::exception &) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    return detail::dbm_to_mwatts(v);
}

std::uint8_t pack_cmd(std::uint8_t command, std::uint8_t report, bool *isReport)
{
    for (const auto &region : tables::kNumberedRegions)
        if (region.number == command) {
            if (isReport)
                *isReport = true;
            // Only the low six bits of the report fit beside the region base: 69 is stored as 5,
            // while 59 stays 59. Other commands keep their low seven bits and drop the report.
            return static_cast<std::uint8_t>(region.base + (report & 0x3F));
        }
    if (isReport)
        *isReport = false;
    return command & 0x7F;
}

std::uint8_t unpack_cmd(std::uint8_t value, std::uint8_t *report)
{
    // The top two bits select the meaning. 0x80 to 0xBF is command 25 and 0xC0 to 0xFF is command
    // 29, each with a report of 0 to 63: 0x8A gives 25 with report 10, 0xC5 gives 29 with report
    // 5. Lower values are the command number itself, with report 0.
    if ((value & 0xC0) == 0x80) {
        if (report)
            *report = static_cast<std::uint8_t>(value - 0x80);
        return 25;
    }
    if (value >= 0xC0) {
        if (report)
            *report = static_cast<std::uint8_t>(value - 0xC0);
        return 29;
    }
    if (report)
        *report = 0;
    return value;
}

bool is_snr_command(const std::string &command)
{
    bool found;
    const int n = commandNumber(command, &found);
    // found is tested first because an unknown text also yields number 0, which must not be looked
    // up as a command. The other command tests below follow the same order.
    return found && tables::kSnrCommands.count(n);
}

bool is_command_allowed(const std::string &command)
{
    bool found;
    const int n = commandNumber(command, &found);
    return found && n >= tables::kAllowedMin && n <= tables::kAllowedMax;
}

bool is_command_buffered(const std::string &command)
{
    bool found;
    const int n = commandNumber(command, &found);
    return found && contains(tables::kBufferedCommands, n);
}

// Returns the checksum width in bits from the table, or 0 both for an unknown command and for one
// without a checksum, so the result can also serve as a yes/no answer.
int is_command_checksummed(const std::string &command)
{
    bool found;
    const int n = commandNumber(command, &found);
    if (!found)
        return 0;
    for (const auto &c : tables::kChecksumCommands)
        if (c.number == n)
            return c.bits;
    return 0;
}

bool is_command_autoreply(const std::string &command)
{
    bool found;
    const int n = commandNumber(command, &found);
    return found && contains(tables::kAutoreplyCommands, n);
}

} // namespace zelcore::protocol::varicode
