#include "codes/MeccHamming.h"

#include "codes/Hamming.h"

namespace codes {

int Power2(int i)
{
    static const int kPowers[14] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
    return i >= 0 && i < 14 ? kPowers[i] : 0;
}

void ComputeECC_V1(const std::uint8_t* page, std::uint8_t* ecc, int)
{
    const HammingParities p = HammingParitiesOf(page, 512);
    auto column = [&](int j) { return static_cast<unsigned>((p.columns >> j) & 1); };
    unsigned low = column(0) | column(2) * Power2(1) | column(4) * Power2(2);
    unsigned high = column(1) | column(3) * Power2(1) | column(5) * Power2(2);
    for (int level = 0; level < 9; ++level) {
        low += ((p.lines >> (2 * level)) & 1) * static_cast<unsigned>(Power2(3 + level));
        high += ((p.lines >> (2 * level + 1)) & 1) * static_cast<unsigned>(Power2(3 + level));
    }
    ecc[0] = static_cast<std::uint8_t>(~(high >> 8));
    ecc[1] = static_cast<std::uint8_t>(~(high & 0xFF));
    ecc[2] = static_cast<std::uint8_t>(~(low >> 8));
    ecc[3] = static_cast<std::uint8_t>(~(low & 0xFF));
}

}  // namespace codes
