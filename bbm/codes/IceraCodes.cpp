#include "codes/IceraCodes.h"

namespace {

unsigned Bit(unsigned v, unsigned k) { return (v >> k) & 1u; }

}  // namespace

std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::uint32_t length)
{
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < length / 4; ++w) {
        const std::uint8_t* p = data + 4 * w;
        const std::uint32_t low_half = p[0] | (static_cast<std::uint32_t>(p[1]) << 8);
        sum += (low_half << 8) | p[2];
    }
    while (sum >> 16) sum = (sum & 0xFFFFu) | (sum >> 16);
    return ~sum;
}

std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::uint32_t length)
{
    unsigned x = 0;
    for (std::uint32_t i = 0; i < length / 4 * 4; ++i) x ^= data[i];
    unsigned r = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned v = data[i];
        v ^= v >> 4;
        if ((0x6996u >> (v & 0xF)) & 1u) r ^= i;
    }
    const unsigned c0 = Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 5) ^ Bit(x, 6) ^ Bit(x, 7);
    const unsigned c1 = Bit(x, 1) ^ Bit(x, 3) ^ Bit(x, 4) ^ Bit(x, 7);
    const unsigned c2 = Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 2) ^ Bit(x, 4) ^ Bit(x, 6);
    const unsigned c3 = Bit(x, 0) ^ Bit(x, 2) ^ Bit(x, 3) ^ Bit(x, 5);
    return static_cast<std::uint16_t>(c0 | (c1 << 1) | (c2 << 2) | (c3 << 3) | (r << 4));
}
