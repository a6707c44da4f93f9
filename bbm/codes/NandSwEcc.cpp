#include "codes/NandSwEcc.h"

namespace {

unsigned Parity8(unsigned b)
{
    b ^= b >> 4;
    b ^= b >> 2;
    b ^= b >> 1;
    return b & 1u;
}

}  // namespace

std::uint32_t NANDCalcSwEcc(const std::uint8_t* data, std::uint32_t count)
{
    unsigned x = 0, odd_indexes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        x ^= data[i];
        if (Parity8(data[i])) odd_indexes ^= i;
    }
    const unsigned total = Parity8(x);
    const std::uint32_t lpo = odd_indexes & 0x1FF;
    const std::uint32_t lpe = (total ? 0x1FFu : 0u) ^ lpo;
    return Parity8(x & 0xAA) | (Parity8(x & 0xCC) << 1) | (Parity8(x & 0xF0) << 2) | (lpo << 3) |
           (Parity8(x & 0x55) << 12) | (Parity8(x & 0x33) << 13) | (Parity8(x & 0x0F) << 14) | (lpe << 15);
}
