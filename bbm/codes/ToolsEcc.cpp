/*
 * Collects the line accumulators and the XOR of all bytes in one pass, then reduces each to parity
 * bits and packs them.
 */
#include "codes/ToolsEcc.h"

namespace {

unsigned Parity8(std::uint8_t v)
{
    v = static_cast<std::uint8_t>(v ^ (v >> 4));
    // The constant is a 16-entry parity table indexed by the folded nibble: v = 7 picks bit 7,
    // which is 1.
    return (0x6996u >> (v & 0xF)) & 1u;
}

unsigned Bit(std::uint8_t v, unsigned k) { return (v >> k) & 1u; }

}  // namespace

std::uint32_t tools_calculate_ecc(const std::uint8_t* data, std::uint32_t n)
{
    std::uint8_t line[14] = {};
    std::uint8_t x = 0;
    const unsigned index_bits = n > 4 ? 7 : 2;
    for (std::uint32_t i = 0; i < n; ++i) {
        x = static_cast<std::uint8_t>(x ^ data[i]);
        for (unsigned k = 0; k < index_bits; ++k) {
            std::uint8_t& l = line[2 * k + ((i >> k) & 1u)];
            l = static_cast<std::uint8_t>(l ^ data[i]);
        }
    }
    std::uint32_t code = 0;
    for (unsigned j = 0; j < 14; ++j) code |= static_cast<std::uint32_t>(Parity8(line[j])) << j;
    const unsigned cp[6] = {
        Bit(x, 0) ^ Bit(x, 2) ^ Bit(x, 4) ^ Bit(x, 6), Bit(x, 1) ^ Bit(x, 3) ^ Bit(x, 5) ^ Bit(x, 7),
        Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 4) ^ Bit(x, 5), Bit(x, 2) ^ Bit(x, 3) ^ Bit(x, 6) ^ Bit(x, 7),
        Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 2) ^ Bit(x, 3), Bit(x, 4) ^ Bit(x, 5) ^ Bit(x, 6) ^ Bit(x, 7),
    };
    for (unsigned c = 0; c < 6; ++c) code |= static_cast<std::uint32_t>(cp[c]) << (16 + c);
    return code;
}
