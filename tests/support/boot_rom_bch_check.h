// An independent check of the boot ROM's BCH code: evaluate a codeword at
// alpha^1 .. alpha^32 in GF(2^15) (x^15 + x + 1) by shift-and-add, never
// through the system's field or encoder.  The codeword is bytes whose bit j
// of byte i is the coefficient of x^(top - 8i - j).
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

inline std::uint32_t Gf15Multiply(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t p = 0;
    for (int k = 14; k >= 0; --k) {
        p <<= 1;
        if (p & 0x8000) p ^= 0x8003;
        if (b & (1u << k)) p ^= a;
    }
    return p;
}

inline std::uint32_t Gf15Power(std::uint32_t e)
{
    std::uint32_t v = 1;
    for (std::uint32_t k = 0; k < e; ++k) {
        v <<= 1;
        if (v & 0x8000) v ^= 0x8003;
    }
    return v;
}

// True when the polynomial vanishes at every alpha^1 .. alpha^32.
inline bool VanishesAtFirst32Powers(const std::vector<std::uint8_t>& bytes)
{
    for (std::uint32_t i = 1; i <= 32; ++i) {
        const std::uint32_t x = Gf15Power(i);
        std::uint32_t v = 0;
        // Horner from the highest coefficient: byte 0 bit 0 first.
        for (const std::uint8_t byte : bytes)
            for (unsigned j = 0; j < 8; ++j) v = Gf15Multiply(v, x) ^ ((byte >> j) & 1u);
        if (v != 0) return false;
    }
    return true;
}

}  // namespace reference
