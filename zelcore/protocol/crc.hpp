#pragma once
// The two message checksums' CRCs: CRC-16/KERMIT and CRC-32/BZIP2 (published parameter sets).
#include <boost/crc.hpp>
#include <cstddef>
#include <cstdint>

namespace zelcore::protocol::crc {

// CRC-16/KERMIT: polynomial 0x1021, initial 0, reflected in and out, final XOR 0.
inline std::uint16_t kermit16(const void *data, std::size_t size)
{
    boost::crc_optimal<16, 0x1021, 0, 0, true, true> crc;
    crc.process_bytes(data, size);
    return static_cast<std::uint16_t>(crc.checksum());
}

// CRC-32/BZIP2: polynomial 0x04C11DB7, initial 0xFFFFFFFF, not reflected, final XOR 0xFFFFFFFF.
inline std::uint32_t bzip2_32(const void *data, std::size_t size)
{
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false> crc;
    crc.process_bytes(data, size);
    return static_cast<std::uint32_t>(crc.checksum());
}

} // namespace zelcore::protocol::crc
