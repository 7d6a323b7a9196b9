#pragma once
// The fixed vocabulary of the ZEL message codec, shared by the application codec and the
// decoder core. Every table here is part of the on-air format: stations interoperate only when
// their tables are identical, row for row. Standard library only.
#include <array>
#include <cstdint>
#include <string_view>

namespace zelcore::protocol::varicode::tables {

// Numbering constants.
inline constexpr std::uint32_t nbasecall = 37u * 36u * 10u * 27u * 27u * 27u; // 262177560
inline constexpr std::uint16_t nbasegrid = 180 * 180;                         // 32400
inline constexpr std::uint16_t nusergrid = nbasegrid + 10;                    // 32410
inline constexpr std::uint16_t nmaxgrid = 32767;

// Alphabets: a character's number is its position.
inline constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-./?";
inline constexpr std::string_view kAlphabet72 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+/?.";
inline constexpr std::string_view kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /@";
// The 64 characters of a frame: one 6-bit group each.
inline constexpr std::string_view kFrameAlphabet = kAlphabet72.substr(0, 64);

static_assert(kAlphabet.size() == 41);
static_assert(kAlphabet72.size() == 67);
static_assert(kAlphanumeric.size() == 39);
static_assert(nbasecall == 262177560u);

// Directed commands in their construction order. Number -1 marks texts that are known as
// commands but never travel in a command field.
struct Command
{
    std::string_view text;
    int number;
};
// clang-format off
inline constexpr std::array<Command, 38> kCommandList{{
    {" HEARTBEAT", -1},
    {" HB", -1},
    {" CQ", -1},
    {" SNR?", 0},
    {"?", 0},
    {" DIT DIT", 1},
    {" HEARING?", 3},
    {" GRID?", 4},
    {">", 5},
    {" STATUS?", 6},
    {" STATUS", 7},
    {" HEARING", 8},
    {" MSG", 9},
    {" MSG TO:", 10},
    {" QUERY", 11},
    {" QUERY MSGS", 12},
    {" QUERY MSGS?", 12},
    {" QUERY CALL", 13},
    {" GRID", 15},
    {" INFO?", 16},
    {" INFO", 17},
    {" FB", 18},
    {" HW CPY?", 19},
    {" SK", 20},
    {" RR", 21},
    {" QSL?", 22},
    {" QSL", 23},
    {" CMD", 24},
    {" SNR", 25},
    {" NO", 26},
    {" YES", 27},
    {" 73", 28},
    {" NACK", 2},
    {" ACK", 14},
    {" HEARTBEAT SNR", 29},
    {" AGN?", 30},
    {"  ", 31},
    {" ", 31},
}};
// clang-format on

// Command number sets.
inline constexpr int kAllowedMin = -1;
inline constexpr int kAllowedMax = 31;
inline constexpr std::array<int, 13> kAutoreplyCommands{0, 2, 3, 4, 6, 9, 10, 11, 12, 13, 14, 16, 30};
inline constexpr std::array<int, 8> kBufferedCommands{5, 9, 10, 11, 12, 13, 15, 24};
inline constexpr std::array<int, 2> kSnrCommandNumbers{25, 29};
struct ChecksumWidth
{
    int number;
    int bits;
};
inline constexpr std::array<ChecksumWidth, 8> kChecksumCommands{{
    {5, 16},
    {9, 16},
    {10, 16},
    {11, 16},
    {12, 16},
    {13, 16},
    {15, 0},
    {24, 16},
}};

// Signal-report commands and the value that packing adds to the report.
struct NumberedRegion
{
    std::uint8_t number;
    std::uint8_t base;
};
inline constexpr std::array<NumberedRegion, 2> kNumberedRegions{{{25, 0x80}, {29, 0xC0}}};

// Huffman code of free text, in construction order (by code length). Prefix-free and complete.
struct HuffCode
{
    char character;
    std::string_view code;
};
// clang-format off
inline constexpr std::array<HuffCode, 44> kHuffmanList{{
    {' ', "01"},        {'E', "100"},       {'T', "1101"},      {'A', "0011"},
    {'O', "11111"},     {'I', "11100"},     {'N', "10111"},     {'S', "10100"},
    {'H', "00011"},     {'R', "00000"},     {'D', "111011"},    {'L', "110011"},
    {'C', "110001"},    {'U', "101101"},    {'M', "101011"},    {'W', "001011"},
    {'F', "001001"},    {'G', "000101"},    {'Y', "000011"},    {'P', "1111011"},
    {'B', "1111001"},   {'.', "1110100"},   {'V', "1100101"},   {'K', "1100100"},
    {'-', "1100001"},   {'+', "1100000"},   {'?', "1011001"},   {'!', "1011000"},
    {'"', "1010101"},   {'X', "1010100"},   {'0', "0010101"},   {'J', "0010100"},
    {'1', "0010001"},   {'Q', "0010000"},   {'2', "0001001"},   {'Z', "0001000"},
    {'3', "0000101"},   {'5', "0000100"},   {'4', "11110101"},  {'9', "11110100"},
    {'8', "11110001"},  {'6', "11110000"},  {'7', "11101011"},  {'/', "11101010"},
}};
// clang-format on

// Reserved callsigns: entry k (from 1) has the callsign number nbasecall + k.
// clang-format off
inline constexpr std::array<std::string_view, 54> kBaseCallList{
    "<....>",     "@ALLCALL",   "@ZELNET",    "@DX/NA",     "@DX/SA",     "@DX/EU",
    "@DX/AS",     "@DX/AF",     "@DX/OC",     "@DX/AN",     "@REGION/1",  "@REGION/2",
    "@REGION/3",  "@GROUP/0",   "@GROUP/1",   "@GROUP/2",   "@GROUP/3",   "@GROUP/4",
    "@GROUP/5",   "@GROUP/6",   "@GROUP/7",   "@GROUP/8",   "@GROUP/9",   "@COMMAND",
    "@CONTROL",   "@NET",       "@NTS",       "@RESERVE/0", "@RESERVE/1", "@RESERVE/2",
    "@RESERVE/3", "@RESERVE/4", "@APRSIS",    "@RAGCHEW",   "@ZEL",       "@EMCOMM",
    "@ARES",      "@MARS",      "@AMRRON",    "@RACES",     "@RAYNET",    "@RADAR",
    "@SKYWARN",   "@CQ",        "@HB",        "@QSO",       "@QSOPARTY",  "@CONTEST",
    "@FIELDDAY",  "@SOTA",      "@IOTA",      "@POTA",      "@QRP",       "@QRO",
};
// clang-format on
constexpr std::uint32_t baseCallNumber(std::size_t index) { return nbasecall + 1 + std::uint32_t(index); }

// CQ and heartbeat wordings by their 3-bit type number.
struct TypeText
{
    std::uint32_t number;
    std::string_view text;
};
inline constexpr std::array<TypeText, 8> kCqList{{
    {0, "CQ CQ CQ"},
    {1, "CQ DX"},
    {2, "CQ QRP"},
    {3, "CQ CONTEST"},
    {4, "CQ FIELD"},
    {5, "CQ FD"},
    {6, "CQ CQ"},
    {7, "CQ"},
}};
inline constexpr std::array<TypeText, 8> kHeartbeatList{{
    {0, "HB"},
    {1, "HB"},
    {2, "HB"},
    {3, "HB"},
    {4, "HB"},
    {5, "HB"},
    {6, "HB"},
    {7, "HB"},
}};

// Power references: dBm and milliwatts (the 1-2-5 series), ascending.
struct PowerReference
{
    int dbm;
    int mw;
};
inline constexpr std::array<PowerReference, 19> kPowerReferenceList{{
    {0, 1},      {3, 2},       {7, 5},       {10, 10},     {13, 20},      {17, 50},    {20, 100},
    {23, 200},   {27, 500},    {30, 1000},   {33, 2000},   {37, 5000},    {40, 10000}, {43, 20000},
    {47, 50000}, {50, 100000}, {53, 200000}, {57, 500000}, {60, 1000000},
}};

// The command alternatives of outgoing-message recognition, in matching order.
inline constexpr std::array<std::string_view, 10> kPunctuationCommands{
    "AGN?", "QSL?", "HW CPY?", "MSG TO:", "SNR?", "INFO?", "GRID?", "STATUS?", "QUERY MSGS?", "HEARING?",
};
inline constexpr std::array<std::string_view, 21> kWordCommands{
    "STATUS", "HEARING",       "QUERY CALL", "QUERY MSGS", "QUERY", "CMD", "MSG", "NACK", "ACK",  "73",      "YES",
    "NO",     "HEARTBEAT SNR", "SNR",        "QSL",        "RR",    "SK",  "FB",  "INFO", "GRID", "DIT DIT",
};
// Heartbeat and CQ type alternatives, longest first where one begins another.
inline constexpr std::array<std::string_view, 11> kHeartbeatParserTypes{
    "CQ CQ CQ", "CQ DX", "CQ QRP", "CQ CONTEST", "CQ FIELD", "CQ FD", "CQ CQ", "CQ", "HB ALT", "HB", "HEARTBEAT",
};

} // namespace zelcore::protocol::varicode::tables
