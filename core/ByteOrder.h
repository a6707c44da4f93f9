// Bytes of a buffer as the 32-bit words the FPGA's RAMs hold: the first
// byte in the most significant position, the order the bytes have in memory
// on the big-endian target.  Composed byte by byte, so any host builds it.
#pragma once

#include <cstdint>

inline std::uint32_t LoadBigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

inline void StoreBigEndian32(std::uint8_t* p, std::uint32_t w)
{
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}
