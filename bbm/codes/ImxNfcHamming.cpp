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

std::uint32_t make_ecc_512byte(const std::uint8_t* sector)
{
    const HammingParities p = HammingParitiesOf(sector, 512);
    const std::uint32_t code = ((p.lines >> 2) & 0xFFFF) | (std::uint32_t(p.columns) << 16) | ((p.lines & 3) << 22);
    return ~code & 0xFFFFFF;
}

std::uint32_t make_ecc_3byte(const std::uint8_t* spare)
{
    const HammingParities p = HammingParitiesOf(spare, 3);
    const std::uint32_t code = ((p.lines >> 2) & 3) | (std::uint32_t(p.columns) << 2) | ((p.lines & 3) << 8);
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
