// The core's frame unpackers (read by the channel decoders' readability test and the callsign
// hints) and its compound-frame packer.
#include "zelcore/protocol/lexpak.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <algorithm>

namespace zelcore::protocol::varicode {

namespace {
constexpr std::uint64_t kMask50 = (1ull << 50) - 1;
constexpr std::uint32_t kMask28 = (1u << 28) - 1;

bool readableShape(const std::string &frame) { return frame.size() >= 12 && frame.find(' ') == std::string::npos; }

// The 64 bits of the value followed by the 8 bits of the remainder, or empty when rejected.
std::vector<bool> unpack_72_to_bits(const std::string &frame)
{
    std::uint64_t value = 0;
    std::uint8_t rem = 0;
    if (!detail::try_unpack72bits(frame, &value, &rem))
        return {};
    std::vector<bool> bits = int_to_bits(value, 64);
    const std::vector<bool> tail = int_to_bits(rem, 8);
    bits.insert(bits.end(), tail.begin(), tail.end());
    return bits;
}

// The first command name, in list order, of a command number.
const std::string *commandName(int number)
{
    for (const auto &c : tables::kDirectedCommands)
        if (c.number == number)
            return &c.text;
    return nullptr;
}

// Position of the last false in [first, last), or -1.
std::ptrdiff_t lastZero(std::vector<bool>::const_iterator first, std::vector<bool>::const_iterator last)
{
    for (auto it = last; it != first;) {
        --it;
        if (!*it)
            return it - first;
    }
    return -1;
}
} // namespace

std::string pack_compound_frame(const std::string &callsign, unsigned char kind, unsigned short number,
                                unsigned char extra)
{
    if (kind == 3 || kind == 4)
        return {};
    const std::uint64_t c = pack_alphanumeric50(callsign);
    if (c == 0)
        return {};
    const std::uint64_t value = (std::uint64_t(kind & 7) << 61) | ((c & kMask50) << 11) | (number >> 5);
    const auto rem = static_cast<std::uint8_t>((unsigned(number) * 8 + extra) & 255);
    return pack72bits(value, rem);
}

std::vector<std::string> unpack_compound_frame(const std::string &frame, unsigned char *kind, unsigned short *number,
                                               unsigned char *extra)
{
    if (!readableShape(frame))
        return {};
    std::uint64_t value = 0;
    std::uint8_t rem = 0;
    if (!detail::try_unpack72bits(frame, &value, &rem))
        return {};
    const auto k = static_cast<unsigned char>(value >> 61);
    if (k > 2)
        return {};
    const std::string callsign = unpack_alphanumeric50((value >> 11) & kMask50);
    if (kind)
        *kind = k;
    if (number)
        *number = static_cast<unsigned short>(((value & 0x7FF) << 5) | (rem >> 3));
    if (extra)
        *extra = rem & 7;
    return {callsign, std::string()};
}

std::vector<std::string> unpack_heartbeat_message(const std::string &frame, unsigned char *kind, bool *cq,
                                                  unsigned char *extra)
{
    unsigned char k = 0, x = 0;
    unsigned short number = 0;
    auto list = unpack_compound_frame(frame, &k, &number, &x);
    if (list.empty() || k != 0)
        return {};
    list.push_back(unpack_grid(number & 0x7FFF));
    if (cq)
        *cq = (number & 0x8000) != 0;
    if (kind)
        *kind = k;
    if (extra)
        *extra = x;
    return list;
}

std::vector<std::string> unpack_compound_message(const std::string &frame, unsigned char *kind, unsigned short *number,
                                                 unsigned char *extra)
{
    unsigned char k = 0, x = 0;
    unsigned short n = 0;
    auto list = unpack_compound_frame(frame, &k, &n, &x);
    if (list.empty() || (k != 1 && k != 2))
        return {};
    if (n <= tables::nbasegrid) {
        list.push_back(" " + unpack_grid(n));
    } else if (n >= tables::nusergrid && n < tables::nmaxgrid) {
        std::uint8_t report = 0;
        const int code = unpack_cmd(static_cast<std::uint8_t>((n - tables::nusergrid) % 256), &report);
        if (const std::string *name = commandName(code)) {
            list.push_back(*name);
            if (is_snr_command(*name))
                list.push_back(detail::format_snr(int(report) - 31));
        }
    }
    if (kind)
        *kind = k;
    if (number)
        *number = n;
    if (extra)
        *extra = x;
    return list;
}

std::vector<std::string> unpack_directed_message(const std::string &frame, unsigned char *kind)
{
    if (!readableShape(frame))
        return {};
    std::uint64_t value = 0;
    std::uint8_t rem = 0;
    if (!detail::try_unpack72bits(frame, &value, &rem))
        return {};
    if ((value >> 61) != 3)
        return {};

    const std::string sender = unpack_callsign(static_cast<std::uint32_t>(value >> 33) & kMask28, rem & 0x80);
    const std::string recipient = unpack_callsign(static_cast<std::uint32_t>(value >> 5) & kMask28, rem & 0x40);
    const int code = static_cast<int>(value & 31);
    const int n = rem & 63;
    const std::string *found = commandName(code);
    const std::string name = found ? *found : std::string();

    std::vector<std::string> list;
    for (const std::string *part : {&sender, &recipient, &name})
        if (!part->empty())
            list.push_back(*part);
    if (n != 0) {
        if (!name.empty() && is_snr_command(name))
            list.push_back(detail::format_snr(n - 31));
        else
            list.push_back(std::to_string(n - 31));
    }
    if (kind)
        *kind = 3;
    return list;
}

std::string unpack_data_message(const std::string &frame)
{
    if (!readableShape(frame))
        return {};
    const std::vector<bool> bits = unpack_72_to_bits(frame);
    if (bits.empty() || !bits[0])
        return {};
    const bool flag = bits[1];
    // r = bits 1..71, the flag first; the text ends before its last 0 bit.
    const auto r = bits.begin() + 1;
    const std::ptrdiff_t z = lastZero(r, bits.end());
    std::vector<bool> data;
    if (z <= 0)
        data.assign(r + 1, bits.end());
    else
        data.assign(r + 1, r + z);
    if (data.empty())
        return {};
    if (flag)
        return lexpak::decompress(data);
    return huff_decode(default_huff_table(), data);
}

std::string unpack_fast_data_message(const std::string &frame)
{
    if (!readableShape(frame))
        return {};
    const std::vector<bool> bits = unpack_72_to_bits(frame);
    const std::ptrdiff_t z = lastZero(bits.begin(), bits.end());
    std::vector<bool> data;
    if (z < 0)
        data = bits;
    else
        data.assign(bits.begin(), bits.begin() + z);
    return lexpak::decompress(data);
}

} // namespace zelcore::protocol::varicode
