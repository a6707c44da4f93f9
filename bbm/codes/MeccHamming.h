// The 4-byte Hamming-type code of a 512-byte sector that "MPF MECC" names
// for its table pages: the column parities and nine levels of row
// parities of HammingParities (Hamming.h), in two 12-bit halves.
//
//   L = C0 | C2 << 1 | C4 << 2 | L(0,0) << 3 | ... | L(8,0) << 11
//   H = C1 | C3 << 1 | C5 << 2 | L(0,1) << 3 | ... | L(8,1) << 11
//   ecc[0] = ~(H >> 8), ecc[1] = ~(H & 0xFF), ecc[2] = ~(L >> 8), ecc[3] = ~(L & 0xFF)
//
// so ecc[0] and ecc[2] always have their high nibble set, and a sector of
// all 0xFF or all 0x00 gives FF FF FF FF.
#pragma once

#include <cstdint>

namespace codes {

// 2^i for i = 0..13, from a table; 0 for any other i.
int Power2(int i);

// The code of page[0..511] into ecc[0..3] (only these four bytes are
// written).  `offset` is not used: the code is always that of the bytes at
// `page`.
void ComputeECC_V1(const std::uint8_t* page, std::uint8_t* ecc, int offset);

}  // namespace codes
