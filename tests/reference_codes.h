// Codes written from their definitions, bit by bit, for tests to hold the
// system's routines and pages against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

// The DPS sector code: every data bit, at its 12-bit address a = 16 * word
// + bit, feeds P0[t] or P1[t] of each address bit t; the 24 bits are
// complemented.
inline std::uint32_t SectorCodeOfWords(const std::uint16_t words[256])
{
    unsigned p0[12] = {}, p1[12] = {};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned k = 0; k < 16; ++k) {
            unsigned bit = (words[m] >> k) & 1u;
            unsigned a = 16 * m + k;
            for (unsigned t = 0; t < 12; ++t) ((a >> t) & 1u ? p1 : p0)[t] ^= bit;
        }
    std::uint32_t code = 0;
    for (unsigned u = 0; u < 8; ++u) code |= (p0[4 + u] << (2 * u)) | (p1[4 + u] << (2 * u + 1));
    for (unsigned t = 0; t < 4; ++t) code |= (p0[t] << (16 + 2 * t)) | (p1[t] << (17 + 2 * t));
    return ~code & 0xFFFFFFu;
}

// The code of 512 bytes read as little-endian 16-bit words.
inline std::uint32_t SectorCodeOfBytes(const std::uint8_t* bytes)
{
    std::uint16_t words[256];
    for (unsigned m = 0; m < 256; ++m) words[m] = static_cast<std::uint16_t>(bytes[2 * m] | (bytes[2 * m + 1] << 8));
    return SectorCodeOfWords(words);
}

// The textbook CRC: polynomial 0x00011021 taken most significant bit first
// over bit-reversed input bytes, register 0x80000000, the result reversed.
inline std::uint32_t CrcPoly11021Reflected(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t r = 0x80000000u;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t reflected = 0;
        for (int k = 0; k < 8; ++k) reflected |= ((data[i] >> k) & 1u) << (7 - k);
        r ^= reflected << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x00011021u : r << 1;
    }
    std::uint32_t out = 0;
    for (int i = 0; i < 32; ++i) out |= ((r >> i) & 1u) << (31 - i);
    return out;
}

// The position code below bit 65536: the term of bit n is n in the upper
// half and 0xFFFF - n in the lower half.
inline std::uint32_t PositionCodeByHalves(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t upper = 0, lower = 0;
    for (std::uint32_t n = 0; n < 8 * length; ++n)
        if ((data[n / 8] >> (n % 8)) & 1) {
            upper ^= n;
            lower ^= 0xFFFFu - n;
        }
    return (upper << 16) | (lower & 0xFFFFu);
}

}  // namespace reference
