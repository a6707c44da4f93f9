// The header-copy pages of the ICERA schemes, built here from the layout:
// the header fields and checksum, the bitmap, and each 528-byte fragment's
// code ("BBM ICERA": 2 bytes, "BBM ICERA 4bit ECC": the 52-bit BCH parity,
// checked by its roots), written bit by bit.
#pragma once

#include <cstdint>
#include <vector>

#include "reference_codes.h"

namespace iceratest {

constexpr std::uint32_t kIcera = 152;
constexpr std::uint32_t kIcera4Bit = 240;

inline void Put32(std::vector<std::uint8_t>& page, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) page[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// NOT of the OR-folded sum of ((w & 0xFFFF) << 8) | ((w >> 16) & 0xFF).
inline std::uint32_t Checksum(const std::uint8_t* d, std::size_t length)
{
    std::uint32_t s = 0;
    for (std::size_t w = 0; w + 4 <= length; w += 4)
        s += (static_cast<std::uint32_t>(d[w] | (d[w + 1] << 8)) << 8) | d[w + 2];
    while (s > 0xFFFF) s = (s & 0xFFFF) | (s >> 16);
    return ~s;
}

// The 2-byte fragment code: column bits of the XOR of all bytes, and the
// XOR of the indexes of the bytes of odd weight.
inline std::uint16_t FragmentCode(const std::uint8_t* d, std::size_t length)
{
    unsigned x[8] = {}, r = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned ones = 0;
        for (unsigned b = 0; b < 8; ++b) {
            x[b] ^= (d[i] >> b) & 1u;
            ones += (d[i] >> b) & 1u;
        }
        if (ones % 2) r ^= static_cast<unsigned>(i);
    }
    const unsigned c0 = x[0] ^ x[1] ^ x[5] ^ x[6] ^ x[7], c1 = x[1] ^ x[3] ^ x[4] ^ x[7];
    const unsigned c2 = x[0] ^ x[1] ^ x[2] ^ x[4] ^ x[6], c3 = x[0] ^ x[2] ^ x[3] ^ x[5];
    return static_cast<std::uint16_t>(c0 | (c1 << 1) | (c2 << 2) | (c3 << 3) | (r << 4));
}

// "BBM ICERA": codes of a 2112-byte page, fragment by fragment, each with its
// own location preset to the low byte of 528 f.
inline void PutFragmentCodes(std::vector<std::uint8_t>& page)
{
    for (unsigned f = 0; f < 4; ++f) {
        const std::size_t at = 2048 + 8 + 16 * f;
        page[at] = page[at + 1] = static_cast<std::uint8_t>(528 * f);
        const std::uint16_t code = FragmentCode(page.data() + 528 * f, 528);
        page[at] = static_cast<std::uint8_t>(code);
        page[at + 1] = static_cast<std::uint8_t>(code >> 8);
    }
}

// "BBM ICERA 4bit ECC": fragment f (528 bytes, the last 520) followed by its
// 52 parity bits (parity bit i = bit i % 8 of stored byte i / 8) is a
// codeword of the t = 4 BCH code over GF(2^13) / 0x25AF, bits of each byte
// least significant first: it vanishes at alpha .. alpha^8, and the stored
// bytes past the 52 bits are 0.
inline bool FragmentParityIsACodeword(const std::vector<std::uint8_t>& page, unsigned f)
{
    const std::size_t length = f == 3 ? 520 : 528;
    std::vector<std::uint8_t> message;
    for (std::size_t i = 0; i < length; ++i)
        for (unsigned k = 0; k < 8; ++k) message.push_back((page[528 * f + i] >> k) & 1u);
    const std::uint8_t* stored = page.data() + 2048 + 8 + 16 * f;
    std::vector<std::uint8_t> parity;
    for (unsigned i = 0; i < 52; ++i) parity.push_back((stored[i / 8] >> (i % 8)) & 1u);
    for (unsigned i = 52; i < 64; ++i)
        if ((stored[i / 8] >> (i % 8)) & 1u) return false;
    return reference::BchCodewordVanishes(message, parity, 13, 0x25AF, 4);
}

}  // namespace iceratest
