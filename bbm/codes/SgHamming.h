// The 16-bit Hamming code of the SG boot loader's table pages, one per 256
// data bytes; each code bit an even parity (bit k of a byte counted from the
// least significant):
//
//   0            bits 1, 3, 5, 7 of every byte
//   1            bits 2, 3, 6, 7 of every byte
//   2            bits 4, 5, 6, 7 of every byte
//   3 + m        every bit of the bytes whose address has bit m set (m = 0..7)
//   11, 14       0
//   12           bits 0, 2, 4, 6 of every byte
//   13           bits 0, 1, 4, 5 of every byte
//   15           XOR of code bits 1..10 and 13
//
// Not inverted: units of all 0x00 or all 0xFF code as 0x0000.
#pragma once

#include <cstdint>

namespace codes {

constexpr std::uint32_t kSgUnitBytes = 256;

// out[u] = the code of data[256 u .. 256 u + 255] for each whole unit of
// `length` bytes.
void NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint16_t* out, std::uint32_t length);

}  // namespace codes
