// The decoder core's frame encoder.
#include "zelcore/legacy_encode.hpp"

#include "zelcore/decoder/ldpc.hpp"

#include <cstdint>
#include <stdexcept>

namespace zelcore {

namespace {

// Row k of the parity table as 87 bits in two words, bit j of the row at bit j % 64 of word j / 64.
struct ParityRows
{
    // Zero-filled, because the builder only ORs in bits that are set; bits 23 to 63 of word 1 stay
    // zero.
    std::uint64_t row[87][2] = {};
};

// Built on the first call under the language's thread-safe static initialisation, and only read
// after that.
ParityRows const &parity_rows()
{
    static const ParityRows t = [] {
        ParityRows r;
        for (int k = 0; k < 87; ++k)
            for (int j = 0; j < 87; ++j)
                if (decoder::parity_bit(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(j)))
                    r.row[k][j / 64] |= std::uint64_t{1} << (j % 64);
        return r;
    }();
    return t;
}

int parity_of(std::uint64_t x)
{
    // Each step folds the upper half onto the lower by XOR, so after shifts 32 down to 1 bit 0
    // holds the XOR of the whole word.
    for (int shift = 32; shift > 0; shift /= 2)
        x ^= x >> shift;
    return static_cast<int>(x & 1u);
}

} // namespace

void legacy_encode(int type, std::array<std::array<int, 7>, 3> const &costas, const char *message, int *tones)
{
    // All twelve characters are checked before the first write to tones, so a throw leaves the
    // caller's array as it was.
    std::uint8_t values[12];
    for (int i = 0; i < 12; ++i) {
        values[i] = decoder::word_for(message[i]);
        if (values[i] == 255)
            throw std::runtime_error("Invalid character in message");
    }

    // Four 6-bit values fill three bytes, so the twelve characters take the 72 bits of bytes 0 to
    // 8.
    unsigned char bytes[11] = {};
    for (int g = 0; g < 3; ++g) {
        const std::uint8_t *c = values + 4 * g;
        bytes[3 * g] = static_cast<unsigned char>(c[0] << 2 | c[1] >> 4);
        bytes[3 * g + 1] = static_cast<unsigned char>((c[1] & 15) << 4 | c[2] >> 2);
        bytes[3 * g + 2] = static_cast<unsigned char>((c[2] & 3) << 6 | c[3]);
    }
    bytes[9] = static_cast<unsigned char>((type & 7) << 5);

    // The CRC runs over all 11 bytes while its own field is still zero, so it must come before the
    // two writes below. Its upper 5 bits complete byte 9 and its lower 7 fill bits 7 to 1 of byte
    // 10: 72 + 3 + 12 = 87 bits, with the last bit unused.
    const unsigned x = decoder::crc12(bytes, sizeof bytes);
    bytes[9] = static_cast<unsigned char>(bytes[9] | (x >> 7));
    bytes[10] = static_cast<unsigned char>((x & 127) << 1);

    int m[87];
    for (int i = 0; i < 87; ++i)
        m[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
    std::uint64_t mw[2] = {0, 0};
    for (int j = 0; j < 87; ++j)
        mw[j / 64] |= static_cast<std::uint64_t>(m[j]) << (j % 64);
    ParityRows const &rows = parity_rows();
    int p[87];
    // XORing the two masked words first keeps the combined parity, so one fold serves the whole
    // row.
    for (int k = 0; k < 87; ++k)
        p[k] = parity_of((rows.row[k][0] & mw[0]) ^ (rows.row[k][1] & mw[1]));

    for (int i = 0; i < 7; ++i) {
        tones[i] = costas[0][i];
        tones[36 + i] = costas[1][i];
        tones[72 + i] = costas[2][i];
    }
    // Parity fills tones 7 to 35 and the message 43 to 71, between the Costas blocks at 0, 36 and
    // 72. Three bits, highest first, give a tone of 0 to 7.
    for (int j = 0; j < 29; ++j) {
        tones[7 + j] = 4 * p[3 * j] + 2 * p[3 * j + 1] + p[3 * j + 2];
        tones[43 + j] = 4 * m[3 * j] + 2 * m[3 * j + 1] + m[3 * j + 2];
    }
}

} // namespace zelcore
