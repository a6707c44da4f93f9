// The pieces of "Lexmark RBA style" pages, built here from the layout: the
// settings a job needs, and the 16 spare bytes of a protected sector (a zero
// byte, three copies of the CRC byte, three of the bit-address code, both
// over the sector with each 4-byte group reversed), written bit by bit.
#pragma once

#include <cstdint>
#include <vector>

#include "SimHost.h"

namespace lexmarktest {

constexpr std::uint32_t kLexmarkId = 222;

// Manufacturer 0xAD, device 0xF1 and the reserve.
inline void SetLexmark(sim::SimHost& host, std::uint32_t reserve = 20)
{
    host.SetValue("Lex: Manufactory ID", 0xAD);
    host.SetValue("Lex: Device ID", 0xF1);
    host.SetValue("Lex: Number of Reserved blocks", reserve);
}

// The sector as the codes see it: each 4-byte group reversed.
inline std::vector<std::uint8_t> Reversed(const std::uint8_t* sector)
{
    std::vector<std::uint8_t> r(512);
    for (unsigned i = 0; i < 512; ++i) r[i] = sector[(i & ~3u) + 3 - (i & 3u)];
    return r;
}

// CRC-16 with the reflected polynomial 0x8408, start 0xFFFF: its low byte.
inline std::uint8_t CrcByte(const std::vector<std::uint8_t>& data)
{
    unsigned r = 0xFFFF;
    for (std::uint8_t byte : data)
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned in = (byte >> k) & 1u;
            r = ((r ^ in) & 1u) ? (r >> 1) ^ 0x8408 : r >> 1;
        }
    return static_cast<std::uint8_t>(r);
}

// XOR over the 1-bits of ((~a & 0xFFF) << 16 | a), a the bit address.
inline std::uint32_t AddressCode(const std::vector<std::uint8_t>& data)
{
    std::uint32_t code = 0;
    for (std::uint32_t a = 0; a < 8 * data.size(); ++a)
        if ((data[a / 8] >> (a % 8)) & 1u) code ^= ((~a & 0xFFFu) << 16) | a;
    return code;
}

inline std::vector<std::uint8_t> SectorSpare(const std::uint8_t* sector)
{
    const std::vector<std::uint8_t> r = Reversed(sector);
    const std::uint8_t crc = CrcByte(r);
    const std::uint32_t code = AddressCode(r);
    std::vector<std::uint8_t> spare = {0x00, crc, crc, crc};
    for (int copy = 0; copy < 3; ++copy)
        for (int k = 0; k < 4; ++k) spare.push_back(static_cast<std::uint8_t>(code >> (8 * k)));
    return spare;
}

}  // namespace lexmarktest
