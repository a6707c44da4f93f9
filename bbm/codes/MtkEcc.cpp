#include "codes/MtkEcc.h"

#include "codes/Hamming.h"

namespace {

// The three column parities and the line parities of index bits 0 ..
// lines - 1 over the index bit value v: CP(v), CP(v + 2), CP(v + 4) in bits
// 0-2, L(k, v) in bit 3 + k.
std::uint32_t HalfOfTheCode(const HammingParity& h, unsigned v, unsigned lines)
{
    const std::uint8_t masks[2][3] = {{0x55, 0x33, 0x0F}, {0xAA, 0xCC, 0xF0}};
    std::uint32_t value = 0;
    for (unsigned c = 0; c < 3; ++c) value |= h.Column(masks[v][c]) << c;
    for (unsigned k = 0; k < lines; ++k) value |= h.Line(k, v) << (3 + k);
    return value;
}

}  // namespace

void GetECCVal(const std::uint8_t* sector, std::uint8_t* out)
{
    const HammingParity h = HammingParities(sector, 512);
    const std::uint32_t zeros = HalfOfTheCode(h, 0, 9), ones = HalfOfTheCode(h, 1, 9);
    out[0] = static_cast<std::uint8_t>(zeros);
    out[1] = static_cast<std::uint8_t>(zeros >> 8);
    out[2] = static_cast<std::uint8_t>(ones);
    out[3] = static_cast<std::uint8_t>(ones >> 8);
}

void make_ecc_256_ECC2(std::uint8_t* out, const std::uint8_t* data)
{
    const HammingParity h = HammingParities(data, 256);
    const std::uint32_t zeros = ~HalfOfTheCode(h, 0, 8), ones = ~HalfOfTheCode(h, 1, 8);
    // zeros: CP0 CP2 CP4 in bits 0-2, LP0 LP2 .. LP14 in bits 3-10.
    out[0] = static_cast<std::uint8_t>((zeros >> 4) & 0x7F);
    out[1] = static_cast<std::uint8_t>(((zeros & 0x0F) << 4) | ((ones >> 8) & 0x07));
    out[2] = static_cast<std::uint8_t>(ones);
}

void make_ecc_8_ECC2(std::uint8_t* out, const std::uint8_t* data)
{
    const HammingParity h = HammingParities(data, 8);
    out[0] = static_cast<std::uint8_t>(~HalfOfTheCode(h, 0, 4) & 0x7F);
    out[1] = static_cast<std::uint8_t>(~HalfOfTheCode(h, 1, 4) & 0x7F);
}
