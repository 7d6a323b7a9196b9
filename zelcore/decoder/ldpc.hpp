#pragma once
// Decoding back end of the (174,87) LDPC frame code: CRC-12 check, belief propagation,
// reliability refinement and ordered-statistics decoding, with the code's tables.
//
// Codeword order: positions 0..86 are the parity bits, 87..173 the message bits (72 character
// bits, 3 frame-type bits, 12 checksum bits). Soft bits (LLRs) are in codeword order, a positive
// value favouring 1. Bit arrays hold 0 or 1 on output; on input any non-zero value counts as 1.
// All functions are reentrant; none throws.
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/frame_checksum.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelcore::decoder {

inline constexpr int kMessageBits = 87;
inline constexpr int kCodewordBits = 174;
inline constexpr int kDataSymbols = 58;

using Llr = std::array<float, kCodewordBits>;
using MessageBits = std::array<std::int8_t, kMessageBits>;
using CodewordBits = std::array<std::int8_t, kCodewordBits>;
// A-priori symbol metrics: entry 8*i + v is the log-metric that data symbol i carries label v.
using SymbolMetrics = std::array<float, kDataSymbols * 8>;

// The 64 frame characters in value order.
inline constexpr std::string_view kFrameAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";

// Parity table P (87 x 87): bit 87*k + j of the 119 words, least significant bit first, is P[k][j].
extern const std::array<std::uint64_t, 119> kParityMatrix;
// 6-bit value of each byte that is a frame character, 255 for every other byte.
extern const std::array<std::uint8_t, 256> kWordTable;

namespace data {
// Sparse parity-check matrix H: per check, the position count (5..7), the positions in
// ascending order, zero padded to 7 positions.
extern const std::array<std::array<std::int32_t, 8>, 87> kCheckNodes;
// Per codeword position, the three checks that contain it, ascending.
extern const std::array<std::array<std::int32_t, 3>, 174> kBitChecks;
} // namespace data

// kWordTable at the character's unsigned byte value.
std::uint8_t word_for(char c);
// P[row][column]; indices below 87, not checked.
bool parity_bit(std::uint64_t row, std::uint64_t column);
// CRC-12 of `size` bytes with the final exclusive or with kFrameChecksumKey (low 12 bits).
std::uint16_t crc12(const unsigned char *data, std::uint64_t size);

// Whether checksum bits 75..86 match bits 0..74.
bool crc_ok(MessageBits const &message);
// The 12 frame characters, or "" when the checksum does not match.
std::string decode_message(MessageBits const &message);

// Damped sum-product decoding. Returns -1 on failure (then `codeword` holds the last hard
// decisions and `message` is unchanged), else the number of positions where the codeword
// disagrees with the sign of `llr` (an input of 0 never counts). A run ends after at most
// `max_iterations`, or once its count of unsatisfied checks has gone 40 iterations without a new
// low; `early_stop` ends hopeless runs sooner.
int belief_propagation(Llr const &llr, MessageBits &message, CodewordBits &codeword, int max_iterations,
                       bool early_stop, const SymbolMetrics *apriori);

// Undamped message passing with check messages scaled by `scale`; writes 174 refined values.
void refine_reliabilities(Llr const &llr, int passes, float scale, Llr &out, const SymbolMetrics *apriori);

// Ordered-statistics decoding of order `order` (0, 1 or 2), ordered by |reliabilities| (or |llr|
// when null), with the extended search at order 2 when `extended` is set. Distances always use
// `llr`. Returns -1 only when no 87 independent columns exist, else the number of positions where
// the best codeword differs from the hard decisions of `llr`.
int ordered_statistics_decode(Llr const &llr, MessageBits &message, CodewordBits &codeword, int order,
                              float *best_distance, bool extended, float *second_distance, const Llr *reliabilities);

} // namespace zelcore::decoder
