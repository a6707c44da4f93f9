#include "SgHamming.h"

namespace codes {

namespace {

unsigned Parity8(unsigned v)
{
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1;
}

std::uint16_t UnitCode(const std::uint8_t* d)
{
    unsigned column = 0;  // XOR of every byte
    unsigned rows = 0;    // bit m: parity of the bytes whose address has bit m set
    for (unsigned a = 0; a < kSgUnitBytes; ++a) {
        column ^= d[a];
        if (Parity8(d[a])) rows ^= a;
    }
    unsigned code = Parity8(column & 0xAA) | Parity8(column & 0xCC) << 1 | Parity8(column & 0xF0) << 2;
    code |= rows << 3;
    code |= Parity8(column & 0x55) << 12 | Parity8(column & 0x33) << 13;
    const unsigned fold = (code >> 1) & 0x3FF;  // bits 1..10
    code |= (Parity8(fold & 0xFF) ^ Parity8(fold >> 8) ^ ((code >> 13) & 1)) << 15;
    return static_cast<std::uint16_t>(code);
}

}  // namespace

void NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint16_t* out, std::uint32_t length)
{
    for (std::uint32_t u = 0; u + kSgUnitBytes <= length; u += kSgUnitBytes) out[u / kSgUnitBytes] = UnitCode(data + u);
}

}  // namespace codes
