#include "codes/ImxNfcHamming.h"

#include "codes/Hamming.h"

namespace codes {

void parity_code(std::uint8_t byte, std::uint32_t out[9])
{
    out[8] = 0;
    for (int k = 0; k < 8; ++k) {
        out[k] = (byte >> k) & 1u;
        out[8] ^= out[k];
    }
}

namespace {

// The column parities CP0..CP5 as bits 0..5.
std::uint32_t Columns(const HammingParity& h)
{
    static const std::uint8_t kMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    std::uint32_t bits = 0;
    for (unsigned j = 0; j < 6; ++j) bits |= h.Column(kMasks[j]) << j;
    return bits;
}

// LP(n): the line parity L(n / 2, n mod 2).
std::uint32_t Lp(const HammingParity& h, unsigned n) { return h.Line(n / 2, n % 2); }

}  // namespace

std::uint32_t make_ecc_512byte(const std::uint8_t* sector)
{
    const HammingParity h = HammingParities(sector, 512);
    std::uint32_t code = Columns(h) << 16 | Lp(h, 0) << 22 | Lp(h, 1) << 23;
    for (unsigned j = 0; j < 16; ++j) code |= Lp(h, j + 2) << j;
    return ~code & 0xFFFFFF;  // the inverted parities
}

std::uint32_t make_ecc_3byte(const std::uint8_t* spare)
{
    const HammingParity h = HammingParities(spare, 3);
    const std::uint32_t code = Lp(h, 2) | Lp(h, 3) << 1 | Columns(h) << 2 | Lp(h, 0) << 8 | Lp(h, 1) << 9;
    return ~code & 0x3FF;
}

void ImxSectorCodes(const std::uint8_t* data, const std::uint8_t* spare, std::uint8_t out[kImxSectorCodeBytes])
{
    const std::uint32_t main_code = make_ecc_512byte(data);
    const std::uint32_t spare_code = make_ecc_3byte(spare);
    out[0] = static_cast<std::uint8_t>(main_code);
    out[1] = static_cast<std::uint8_t>(main_code >> 8);
    out[2] = static_cast<std::uint8_t>(main_code >> 16);
    out[3] = static_cast<std::uint8_t>(spare_code);
    out[4] = static_cast<std::uint8_t>(spare_code >> 8);
}

}  // namespace codes
