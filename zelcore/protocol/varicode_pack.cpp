// The core codec's pack side: the text parsers and the structured and data packers, with the
// replaceable hooks they fall back to.
#include "zelcore/protocol/lexpak.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zelcore::protocol::varicode {

namespace {
Backend g_backend;
std::mutex g_backend_mutex;

Backend backendCopy()
{
    std::lock_guard<std::mutex> lock(g_backend_mutex);
    return g_backend;
}

inline bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline char upperOf(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool startsWithNoCase(const std::string &text, std::size_t pos, std::string_view word)
{
    if (pos > text.size() || text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upperOf(text[pos + i]) != upperOf(word[i]))
            return false;
    return true;
}

// An optional "@", then the characters "/", "0" to "9" and "A" to "Z"; at least one of those.
std::size_t readCallsign(const std::string &text, std::size_t pos)
{
    std::size_t p = pos;
    if (p < text.size() && text[p] == '@')
        ++p;
    const std::size_t first = p;
    while (p < text.size() && (text[p] == '/' || isDigit(text[p]) || (text[p] >= 'A' && text[p] <= 'Z')))
        ++p;
    return p == first ? pos : p;
}

// A four-character square, letters in either case, at pos.
bool squareAt(const std::string &text, std::size_t pos)
{
    if (text.size() < pos + 4)
        return false;
    auto letter = [](char c) {
        const char u = upperOf(c);
        return u >= 'A' && u <= 'R';
    };
    return letter(text[pos]) && letter(text[pos + 1]) && isDigit(text[pos + 2]) && isDigit(text[pos + 3]);
}

// After a command ending in "SNR": one optional separator, an optional sign and one or two
// digits (two only up to 31). Returns the end, or pos when there is no number.
std::size_t readReport(const std::string &text, std::size_t pos, bool blankOnly, std::string *number)
{
    std::size_t p = pos;
    if (p < text.size() && (blankOnly ? text[p] == ' ' : isSpace(text[p])))
        ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    if (p >= text.size() || !isDigit(text[p]))
        return pos;
    std::size_t q = p + 1;
    if (q < text.size() && isDigit(text[q]) && (text[p] - '0') * 10 + (text[q] - '0') <= 31)
        ++q;
    *number = text.substr(pos, q - pos);
    return q;
}

bool endsWithSnr(const std::string &command)
{
    return command.size() >= 3 && startsWithNoCase(command, command.size() - 3, "SNR");
}

// -30..31 plus 31 for a report text, 31 when it does not convert; 0 for none.
std::uint8_t reportField(const std::string &number)
{
    const std::string t = detail::trim_right(detail::trim_left(number));
    if (t.empty())
        return 0;
    int v = 0;
    try {
        v = std::stoi(t);
    } catch (const std::exception &) {
        v = 0;
    }
    return static_cast<std::uint8_t>(std::clamp(v, -30, 31) + 31);
}

std::string packBits(std::vector<bool> bits)
{
    bits.push_back(false);
    while (bits.size() < 72)
        bits.push_back(true);
    return pack72bits(bits_to_int(bits.begin(), 64), static_cast<std::uint8_t>(bits_to_int(bits.begin() + 64, 8)));
}

std::string packHuff(const std::string &text, std::vector<bool> bits, int *consumed)
{
    const HuffTable huff = default_huff_table();
    for (char c : text)
        if (!huff.count(std::string(1, c))) {
            if (consumed)
                *consumed = 0;
            return {};
        }
    int count = 0;
    for (const auto &[chars, code] : huff_encode(huff, text)) {
        if (bits.size() + code.size() > 71)
            break;
        bits.insert(bits.end(), code.begin(), code.end());
        count += chars;
    }
    if (consumed)
        *consumed = count;
    return packBits(bits);
}

std::string packCompressed(const std::string &text, std::vector<bool> bits, int *consumed)
{
    int count = 0;
    for (const auto &[code, chars] : lexpak::compress(text)) {
        if (bits.size() + code.size() > 71)
            break;
        bits.insert(bits.end(), code.begin(), code.end());
        count += int(chars);
    }
    if (consumed)
        *consumed = count;
    return packBits(bits);
}

int commandCode(const std::string &command, bool *found)
{
    for (const auto &c : tables::kDirectedCommands)
        if (c.text == command) {
            *found = true;
            return c.number;
        }
    *found = false;
    return 0;
}
} // namespace

void set_backend(const Backend &backend)
{
    std::lock_guard<std::mutex> lock(g_backend_mutex);
    g_backend = backend;
}

// ---------------------------------------------------------------------------------------------
// Parsers
// ---------------------------------------------------------------------------------------------
namespace detail {

bool parse_heartbeat(const std::string &text, ParsedMessage *out)
{
    std::size_t p = 0;
    while (p < text.size() && isSpace(text[p]))
        ++p;
    ParsedMessage m;
    // An "@ALLCALL" or "@HB" in front, followed by white space, is skipped.
    for (std::string_view group : {std::string_view("@ALLCALL"), std::string_view("@HB")}) {
        if (!startsWithNoCase(text, p, group))
            continue;
        std::size_t q = p + group.size();
        if (q < text.size() && isSpace(text[q])) {
            while (q < text.size() && isSpace(text[q]))
                ++q;
            m.callsign = text.substr(p, q - p);
            p = q;
        }
        break;
    }
    bool typed = false;
    for (auto type : tables::kHeartbeatParserTypes) {
        if (!startsWithNoCase(text, p, type))
            continue;
        if (type == "HEARTBEAT") {
            std::size_t q = p + type.size();
            if (q < text.size() && isSpace(text[q])) {
                while (q < text.size() && isSpace(text[q]))
                    ++q;
                if (startsWithNoCase(text, q, "SNR"))
                    continue;
            }
        }
        m.type = text.substr(p, type.size());
        p += type.size();
        typed = true;
        break;
    }
    if (!typed)
        return false;
    std::size_t q = p;
    while (q < text.size() && isSpace(text[q]))
        ++q;
    if (q > p && squareAt(text, q)) {
        m.grid = text.substr(q, 4);
        p = q + 4;
    }
    m.end = p;
    if (out)
        *out = m;
    return true;
}

bool parse_compound(const std::string &text, ParsedMessage *out)
{
    std::size_t p = 0;
    while (p < text.size() && isSpace(text[p]))
        ++p;
    if (p >= text.size() || text[p] != '`')
        return false;
    ++p;
    const std::size_t end = readCallsign(text, p);
    if (end == p)
        return false;
    ParsedMessage m;
    m.callsign = text.substr(p, end - p);
    p = end;
    const std::size_t g = (p < text.size() && isSpace(text[p])) ? p + 1 : p;
    if (squareAt(text, g)) {
        m.grid = text.substr(p, g + 4 - p);
        p = g + 4;
    }
    std::size_t cmdEnd = 0;
    if (match_command(text, p, m.command, cmdEnd))
        p = cmdEnd;
    m.end = p;
    if (out)
        *out = m;
    return true;
}

bool parse_directed(const std::string &text, ParsedMessage *out)
{
    const std::size_t end = readCallsign(text, 0);
    if (end == 0)
        return false;
    ParsedMessage m;
    m.callsign = text.substr(0, end);
    std::size_t p = end;
    std::size_t cmdEnd = 0;
    if (match_command(text, p, m.command, cmdEnd))
        p = cmdEnd;
    m.end = p;
    if (out)
        *out = m;
    return true;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Structured packers
// ---------------------------------------------------------------------------------------------
std::string pack_heartbeat_message(const std::string &text, const std::string &callsign, int *consumed)
{
    if (consumed)
        *consumed = 0;
    detail::ParsedMessage m;
    if (!detail::parse_heartbeat(text, &m)) {
        const Backend b = backendCopy();
        return b.pack_heartbeat_message ? b.pack_heartbeat_message(text, callsign, consumed) : std::string();
    }
    if (callsign.empty())
        return {};
    unsigned short number = tables::nmaxgrid;
    if (!m.grid.empty())
        number = pack_grid(m.grid);
    unsigned char variant = 0;
    if (m.type.rfind("CQ", 0) == 0) {
        for (const auto &t : tables::kCqTypes)
            if (t.text == m.type) {
                variant = static_cast<unsigned char>(t.number);
                break;
            }
        number |= 0x8000;
    } else {
        for (const auto &t : tables::kHeartbeatTypes)
            if (t.text == m.type) {
                variant = static_cast<unsigned char>(t.number);
                break;
            }
    }
    const std::string frame = pack_compound_frame(callsign, 0, number, variant);
    if (consumed)
        *consumed = frame.empty() ? 0 : int(text.size());
    return frame;
}

std::string pack_compound_message(const std::string &text, int *consumed)
{
    if (consumed)
        *consumed = 0;
    detail::ParsedMessage m;
    if (!detail::parse_compound(text, &m)) {
        const Backend b = backendCopy();
        return b.pack_compound_message ? b.pack_compound_message(text, consumed) : std::string();
    }
    if (m.callsign.empty())
        return {};
    std::size_t end = m.end;
    if (endsWithSnr(m.command))
        end = readReport(text, end, true, &m.number);

    unsigned char kind = 1;
    unsigned short number = tables::nmaxgrid;
    bool known = false;
    const int code = commandCode(m.command, &known);
    if (!m.command.empty() && known && is_command_allowed(m.command)) {
        kind = 2;
        number = static_cast<unsigned short>(tables::nusergrid +
                                             pack_cmd(static_cast<std::uint8_t>(code), reportField(m.number), nullptr));
    } else if (!m.grid.empty()) {
        number = pack_grid(m.grid);
    }
    const std::string frame = pack_compound_frame(m.callsign, kind, number, 0);
    if (consumed)
        *consumed = frame.empty() ? 0 : int(end);
    return frame;
}

std::string pack_directed_message(const std::string &text, const std::string &callsign, std::string *recipient,
                                  bool *recipientCompound, std::string *command, std::string *number, int *consumed)
{
    if (consumed)
        *consumed = 0;
    detail::ParsedMessage m;
    if (!detail::parse_directed(text, &m)) {
        const Backend b = backendCopy();
        return b.pack_directed_message
                   ? b.pack_directed_message(text, callsign, recipient, recipientCompound, command, number, consumed)
                   : std::string();
    }
    std::string sender = is_compound_callsign(callsign) ? std::string("<....>") : callsign;
    std::string to = m.callsign;
    if (m.command.empty())
        return {};
    bool toCompound = false;
    if (to == callsign || !is_valid_callsign(to, &toCompound))
        return {};
    if (recipient)
        *recipient = to;
    if (recipientCompound)
        *recipientCompound = toCompound;
    if (toCompound)
        to = "<....>";
    const std::string trimmedCmd = detail::trim_right(detail::trim_left(m.command));
    if (!is_command_allowed(m.command) && !is_command_allowed(trimmedCmd))
        return {};

    std::size_t end = m.end;
    if (endsWithSnr(m.command))
        end = readReport(text, end, false, &m.number);
    const std::uint8_t report = reportField(m.number);
    if (number && !m.number.empty())
        *number = m.number;

    bool senderPortable = false, toPortable = false;
    const std::uint32_t s = pack_callsign(sender, &senderPortable);
    const std::uint32_t r = pack_callsign(to, &toPortable);
    if (s == 0 || r == 0)
        return {};

    bool found = false;
    std::string name;
    int code = commandCode(m.command, &found);
    if (found) {
        name = m.command;
    } else {
        code = commandCode(" " + m.command, &found);
        if (found)
            name = " " + m.command;
        else
            code = 0;
    }
    if (command)
        *command = name;

    const std::uint64_t value = (std::uint64_t(3) << 61) | (std::uint64_t(s & 0xFFFFFFF) << 33) |
                                (std::uint64_t(r & 0xFFFFFFF) << 5) | std::uint64_t(code & 31);
    const auto rem = static_cast<std::uint8_t>(report + (senderPortable ? 128 : 0) + (toPortable ? 64 : 0));
    if (consumed)
        *consumed = int(end);
    return pack72bits(value, rem);
}

// ---------------------------------------------------------------------------------------------
// Data packers
// ---------------------------------------------------------------------------------------------
std::string pack_data_message(const std::string &text, int *consumed)
{
    const std::string upper = detail::upper(text);
    int hc = 0, cc = 0;
    const std::string h = packHuff(upper, {true, false}, &hc);
    const std::string c = packCompressed(upper, {true, true}, &cc);
    if (consumed)
        *consumed = hc > cc ? hc : cc;
    return hc > cc ? h : c;
}

std::string pack_fast_data_message(const std::string &text, int *consumed)
{
    return packCompressed(detail::upper(text), {}, consumed);
}

} // namespace zelcore::protocol::varicode
