#include "codes/Hamming256Word.h"

namespace {

unsigned Parity16(std::uint16_t w)
{
    w ^= static_cast<std::uint16_t>(w >> 8);
    w ^= static_cast<std::uint16_t>(w >> 4);
    return (0x6996u >> (w & 0xF)) & 1;
}

}  // namespace

std::uint32_t make_ecc_256word(const std::uint16_t words[256])
{
    // A word of odd parity flips P1 of every word-index bit set in its index
    // and P0 of every one that is clear; the XOR of all words holds the
    // column parities from which the bit-in-word pairs follow.
    unsigned index_p0 = 0, index_p1 = 0;
    std::uint16_t columns = 0;
    for (unsigned m = 0; m < 256; ++m) {
        columns ^= words[m];
        if (Parity16(words[m])) {
            index_p1 ^= m;
            index_p0 ^= ~m & 0xFFu;
        }
    }
    std::uint32_t code = 0;
    for (unsigned u = 0; u < 8; ++u) {
        code |= ((index_p0 >> u) & 1u) << (2 * u);
        code |= ((index_p1 >> u) & 1u) << (2 * u + 1);
    }
    for (unsigned t = 0; t < 4; ++t) {
        std::uint16_t ones = 0;
        for (unsigned k = 0; k < 16; ++k)
            if (k & (1u << t)) ones = static_cast<std::uint16_t>(ones | (1u << k));
        const std::uint32_t p1 = Parity16(static_cast<std::uint16_t>(columns & ones));
        const std::uint32_t p0 = Parity16(static_cast<std::uint16_t>(columns & ~ones));
        code |= p0 << (16 + 2 * t);
        code |= p1 << (17 + 2 * t);
    }
    return ~code & 0x00FFFFFFu;
}
