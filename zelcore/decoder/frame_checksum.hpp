#pragma once
// The frame checksum: CRC-12 (polynomial 0xC06, augmented, no reflection) of the 11-byte
// frame buffer, combined by exclusive or with the mode's fixed key. Both frame encoders and
// the decoder's check use this one definition.
#include <cstdint>

namespace zelcore::decoder {

// Non-zero so that the all-zero codeword never passes the check.
inline constexpr std::uint16_t kFrameChecksumKey = 0x6A5;

inline constexpr std::uint16_t kCrc12Polynomial = 0xC06;

// The augmented CRC-12 remainder of `size` bytes, most significant bit first, without the key.
constexpr std::uint16_t crc12_remainder(const unsigned char *data, std::uint64_t size)
{
    std::uint32_t r = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const std::uint32_t top = (r >> 11) & 1u;
            r = ((r << 1) | ((data[i] >> bit) & 1u)) & 0xFFFu;
            if (top)
                r ^= kCrc12Polynomial;
        }
    }
    return static_cast<std::uint16_t>(r);
}

static_assert(kFrameChecksumKey != 0 && kFrameChecksumKey < 0x1000);

} // namespace zelcore::decoder
