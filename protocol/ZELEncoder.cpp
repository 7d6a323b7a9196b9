// The frame encoder: CRC-12, (174,87) LDPC parity, Costas arrays and 79 tones.
#include "ZELEncoder.h"

#include "zelcore/decoder/frame_checksum.hpp"
#include "zelcore/decoder/ldpc.hpp"

#include <boost/crc.hpp>
#include <cstdint>
#include <stdexcept>

namespace ZEL {

namespace Costas {
// Each row is a permutation of the tones 0 to 6; a set's three rows go to the start, middle and
// end of the frame.
const std::array<Set, 2> array{{
    {{{4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}}},
    {{{0, 6, 2, 3, 5, 4, 1}, {1, 5, 0, 2, 3, 6, 4}, {2, 5, 0, 6, 4, 1, 3}}},
}};
} // namespace Costas

void encode(int type, Costas::Set const &costas, const char *message, int *tones)
{
    std::uint8_t c[12];
    for (int i = 0; i < 12; ++i) {
        c[i] = zelcore::decoder::kWordTable[static_cast<unsigned char>(message[i])];
        if (c[i] == 255)
            throw std::runtime_error("Invalid character in message");
    }

    // Packs each four 6-bit values into three bytes: 1, 2, 3, 4 become 4, 32, 196.
    unsigned char buffer[11] = {};
    for (int g = 0; g < 3; ++g) {
        const std::uint8_t *w = c + 4 * g;
        buffer[3 * g] = static_cast<unsigned char>(w[0] * 4 + w[1] / 16);
        buffer[3 * g + 1] = static_cast<unsigned char>((w[1] % 16) * 16 + w[2] / 4);
        buffer[3 * g + 2] = static_cast<unsigned char>((w[2] % 4) * 64 + w[3]);
    }
    // The three type bits land on top of byte 9; type 5 gives 160.
    buffer[9] = static_cast<unsigned char>((type * 32) & 0xFF);
    buffer[10] = 0;

    // The CRC is taken while its own 12 bits are still zero, so it must precede the next two
    // assignments.
    const unsigned r = boost::augmented_crc<12, zelcore::decoder::kCrc12Polynomial>(buffer, sizeof buffer);
    const unsigned x = (r ^ zelcore::decoder::kFrameChecksumKey) & 0xFFF;
    // Five high bits end byte 9 and seven low bits start byte 10: x = 2748 adds 21 and stores 120.
    buffer[9] = static_cast<unsigned char>(buffer[9] + x / 128);
    buffer[10] = static_cast<unsigned char>((x % 128) * 2);

    int m[87];
    for (int i = 0; i < 87; ++i)
        m[i] = (buffer[i / 8] >> (7 - i % 8)) & 1;
    int p[87];
    for (int k = 0; k < 87; ++k) {
        int sum = 0;
        // Modulo-2 product of one parity row with the message.
        for (int j = 0; j < 87; ++j)
            sum ^= int(zelcore::decoder::parity_bit(k, j)) & m[j];
        p[k] = sum;
    }

    for (int i = 0; i < 7; ++i) {
        tones[i] = costas[0][i];
        tones[36 + i] = costas[1][i];
        tones[72 + i] = costas[2][i];
    }
    // Parity fills tones 7 to 35 and the message 43 to 71, three bits per tone, first bit highest:
    // 1, 0, 1 gives 5.
    for (int j = 0; j < 29; ++j) {
        tones[7 + j] = 4 * p[3 * j] + 2 * p[3 * j + 1] + p[3 * j + 2];
        tones[43 + j] = 4 * m[3 * j] + 2 * m[3 * j + 1] + m[3 * j + 2];
    }
}

} // namespace ZEL
