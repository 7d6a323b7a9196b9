#pragma once
// The decoder core's message codec: standard library only, one byte per character. It reads
// the same on-air formats as the application codec; where the two differ, the difference is
// noted at the declaration.
#include "zelcore/protocol/varicode_tables.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zelcore::protocol::varicode {

using HuffTable = std::unordered_map<std::string, std::string>;
using HuffEncoding = std::vector<std::pair<int, std::vector<bool>>>;

namespace tables {
struct CommandEntry
{
    std::string text;
    int number;
};
struct TypeEntry
{
    std::uint32_t number;
    std::string text;
};
// The Huffman code of free text: character to code word ("0"/"1" text).
extern const HuffTable kHuffman;
// The directed commands in their construction order (number-to-text look-ups scan this order).
extern const std::vector<CommandEntry> kDirectedCommands;
extern const std::unordered_set<int> kSnrCommands;
extern const std::vector<TypeEntry> kCqTypes;
extern const std::vector<TypeEntry> kHeartbeatTypes;
// The reserved callsigns with their callsign numbers; built on the first call.
const std::unordered_map<std::string, std::int32_t> &base_calls();
} // namespace tables

namespace policy {
inline constexpr const auto &kPowerReferences = tables::kPowerReferenceList;
} // namespace policy

// --- 72-bit payload -------------------------------------------------------------------------
std::string pack72bits(std::uint64_t value, std::uint8_t rem);
// Rejects texts shorter than 12 characters or holding a character that is no payload digit:
// the result is then 0 with remainder 0.
std::uint64_t unpack72bits(const std::string &text, std::uint8_t *rem);

// --- checksums and base-41 numbers (over the string's bytes) --------------------------------
std::string checksum16(const std::string &input);
bool checksum16_valid(const std::string &checksum, const std::string &input);
std::string checksum32(const std::string &input);
bool checksum32_valid(const std::string &checksum, const std::string &input);
std::string pack5bits(std::uint8_t packed);
std::string pack6bits(std::uint8_t packed);
// Throw std::out_of_range for an empty text.
std::uint8_t unpack5bits(const std::string &value);
std::uint8_t unpack6bits(const std::string &value);
std::string pack16bits(std::uint16_t packed);
std::string pack32bits(std::uint32_t packed);
std::string pack64bits(std::uint64_t packed);
// A text shorter than 3, 6 or 12 characters gives 0; the wider ones read consecutive groups.
std::uint16_t unpack16bits(const std::string &value);
std::uint32_t unpack32bits(const std::string &value);
std::uint64_t unpack64bits(const std::string &value);

// --- Huffman coder --------------------------------------------------------------------------
HuffTable default_huff_table();
HuffEncoding huff_encode(const HuffTable &huff, const std::string &text);
std::string huff_decode(const HuffTable &huff, const std::vector<bool> &bits);
std::unordered_set<std::string> huff_valid_chars(const HuffTable &huff);

// --- bit lists (a number's most significant bit first) --------------------------------------
std::vector<bool> int_to_bits(std::uint64_t value, int expected = 0);
std::uint64_t bits_to_int(std::vector<bool>::const_iterator start, int n);
std::uint64_t bits_to_int(const std::vector<bool> &value);
std::string bits_to_str(const std::vector<bool> &value);
std::vector<bool> str_to_bits(const std::string &bits);
std::vector<bool> bytes_to_bits(const char *bits, int n);
std::vector<bool> bits_list_to_bits(const std::vector<std::vector<bool>> &list);

// --- text -----------------------------------------------------------------------------------
std::string lstrip(const std::string &text);
std::string rstrip(const std::string &text);
std::string escape(const std::string &text);
std::string unescape(const std::string &text);

// --- callsign, grid, number and command fields ------------------------------------------------
// Uses the text as it is: callers pass trimmed upper-case callsigns.
std::uint32_t pack_callsign(const std::string &callsign, bool *portable);
// Throws std::out_of_range for numbers above 276349319.
std::string unpack_callsign(std::uint32_t value, bool portable);
std::uint64_t pack_alphanumeric50(const std::string &text);
std::string unpack_alphanumeric50(std::uint64_t packed);
std::uint32_t pack_alphanumeric22(const std::string &text, bool flag);
std::string unpack_alphanumeric22(std::uint32_t packed, bool *flag);
std::string deg2grid(float dlong, float dlat);
std::pair<float, float> grid2deg(const std::string &grid);
std::uint16_t pack_grid(const std::string &grid);
std::string unpack_grid(std::uint16_t value);
// -31..31 as value + 64; anything else 0 with ok false.
std::uint8_t pack_num(const std::string &text, bool *ok);
int pack_pwr(const std::string &text, bool *ok);
std::uint8_t pack_cmd(std::uint8_t command, std::uint8_t report, bool *isReport);
std::uint8_t unpack_cmd(std::uint8_t value, std::uint8_t *report);

bool is_snr_command(const std::string &command);
bool is_command_allowed(const std::string &command);
bool is_command_buffered(const std::string &command);
int is_command_checksummed(const std::string &command);
bool is_command_autoreply(const std::string &command);

bool is_valid_callsign(const std::string &callsign, bool *isCompound);
// False for every reserved callsign and group of the base-call table.
bool is_compound_callsign(const std::string &callsign);
// Whether the text is an entry of the base-call table.
bool is_group_allowed(const std::string &group);

// --- frame kinds (all payloads are 12 frame characters) --------------------------------------
// Frames shorter than 12 characters, holding a blank, or holding a character that is no payload
// digit among the first 12 give an empty result from every unpacker.
std::string pack_compound_frame(const std::string &callsign, unsigned char kind, unsigned short number,
                                unsigned char extra);
// (callsign, "") for kinds 0 to 2.
std::vector<std::string> unpack_compound_frame(const std::string &frame, unsigned char *kind, unsigned short *number,
                                               unsigned char *extra);
// (callsign, "", grid) for a heartbeat or CQ frame.
std::vector<std::string> unpack_heartbeat_message(const std::string &frame, unsigned char *kind, bool *cq,
                                                  unsigned char *extra);
// (callsign, "") followed by " " and the grid, or by the command name (only when the code has
// one) and for a report command its SNR text.
std::vector<std::string> unpack_compound_message(const std::string &frame, unsigned char *kind, unsigned short *number,
                                                 unsigned char *extra);
// Sender, recipient and command name, each only when not empty; then the number text when the
// number field is not 0.
std::vector<std::string> unpack_directed_message(const std::string &frame, unsigned char *kind);
std::string unpack_data_message(const std::string &frame);
std::string unpack_fast_data_message(const std::string &frame);

// Packers: a 12-character frame, or an empty text with consumed 0. The structured packers read
// the text with their own parsers and fall back to the installed hooks when those refuse it.
std::string pack_heartbeat_message(const std::string &text, const std::string &callsign, int *consumed);
std::string pack_compound_message(const std::string &text, int *consumed);
std::string pack_directed_message(const std::string &text, const std::string &callsign, std::string *recipient,
                                  bool *recipientCompound, std::string *command, std::string *number, int *consumed);
std::string pack_data_message(const std::string &text, int *consumed);
std::string pack_fast_data_message(const std::string &text, int *consumed);

// Replaceable packers and unpackers of the pack side. Only the heartbeat, compound-message and
// directed packer hooks are consulted; every hook starts empty.
struct Backend
{
    std::function<std::string(const std::string &, const std::string &, int *)> pack_heartbeat_message;
    std::function<std::vector<std::string>(const std::string &, unsigned char *, bool *, unsigned char *)>
        unpack_heartbeat_message;
    std::function<std::string(const std::string &, int *)> pack_compound_message;
    std::function<std::vector<std::string>(const std::string &, unsigned char *, unsigned short *, unsigned char *)>
        unpack_compound_message;
    std::function<std::string(const std::string &, unsigned char, unsigned short, unsigned char)> pack_compound_frame;
    std::function<std::vector<std::string>(const std::string &, unsigned char *, unsigned short *, unsigned char *)>
        unpack_compound_frame;
    std::function<std::string(const std::string &, const std::string &, std::string *, bool *, std::string *,
                              std::string *, int *)>
        pack_directed_message;
    std::function<std::vector<std::string>(const std::string &, unsigned char *)> unpack_directed_message;
    std::function<std::string(const std::string &, int *)> pack_data_message;
    std::function<std::string(const std::string &)> unpack_data_message;
    std::function<std::string(const std::string &, int *)> pack_fast_data_message;
    std::function<std::string(const std::string &)> unpack_fast_data_message;
    // Message framing: own callsign, own grid, selected callsign, text, force identification,
    // force data, submode; gives the frames with their frame-type bits.
    std::function<std::vector<std::pair<std::string, int>>(const std::string &, const std::string &,
                                                           const std::string &, const std::string &, bool, bool, int)>
        build_message_frames;
};
void set_backend(const Backend &backend);

namespace detail {
// What the pack side's parsers found, and the position just after the parsed part.
struct ParsedMessage
{
    std::string type;
    std::string grid;
    std::string callsign;
    std::string command;
    std::string number;
    std::size_t end = 0;
};
bool parse_heartbeat(const std::string &text, ParsedMessage *out);
bool parse_compound(const std::string &text, ParsedMessage *out);
bool parse_directed(const std::string &text, ParsedMessage *out);

bool try_unpack72bits(const std::string &text, std::uint64_t *value, std::uint8_t *rem);
std::string format_snr(int snr);
std::string trim_left(const std::string &text);
std::string trim_right(const std::string &text);
std::string upper(const std::string &text);
std::uint8_t pack_num_qtstyle(const std::string &text, bool *ok);
int mwatts_to_dbm(int mwatts);
int dbm_to_mwatts(int dbm);

bool has_letter_digit_pair(const std::string &text);
bool has_base_callsign_shape(const std::string &text);
bool has_compound_callsign_shape(const std::string &text);
// A directed command at position (after one optional white-space character), compared
// without regard to case.
bool match_command(const std::string &text, std::size_t position, std::string &command, std::size_t &end);
} // namespace detail

} // namespace zelcore::protocol::varicode
