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
    const HammingParity h = HammingParities(page, 512);
    unsigned low = h.Column(0x55) | h.Column(0x33) * Power2(1) | h.Column(0x0F) * Power2(2);
    unsigned high = h.Column(0xAA) | h.Column(0xCC) * Power2(1) | h.Column(0xF0) * Power2(2);
    for (unsigned level = 0; level < 9; ++level) {
        low += h.Line(level, 0) * static_cast<unsigned>(Power2(static_cast<int>(3 + level)));
        high += h.Line(level, 1) * static_cast<unsigned>(Power2(static_cast<int>(3 + level)));
    }
    ecc[0] = static_cast<std::uint8_t>(~(high >> 8));
    ecc[1] = static_cast<std::uint8_t>(~(high & 0xFF));
    ecc[2] = static_cast<std::uint8_t>(~(low >> 8));
    ecc[3] = static_cast<std::uint8_t>(~(low & 0xFF));
}

}  // namespace codes
