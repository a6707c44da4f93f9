// The Reed-Solomon parity of one 528-byte Pantech system-block unit
// (shm_gen_ecc520): 520 message bytes, 8 parity bytes.
//
// Field: GF(2^10), x^10 + x^3 + 1, alpha = x (BinaryGaloisField).  Generator
// g(x) = (x + 1)(x + alpha)...(x + alpha^5) = x^6 + 63x^5 + 806x^4 +
// 1006x^3 + 17x^2 + 455x + 288.  Message: unit byte j is the symbol whose
// bit 9 - k is bit k of the byte (its two low bits 0), coefficient of
// x^(525 - j): the first byte is the highest power.  R0..R5 are the
// coefficients of x^5 .. x^0 of x^6 m(x) mod g(x).
// Packing: the 64-bit big-endian value whose bits 63..60 are 0 and whose
// bits 59 - 10i .. 50 - 10i hold Ri bit-reversed (bit 0 of Ri at bit
// 59 - 10i).  520 bytes 0xFF give 0A DD C5 F4 61 41 F2 CB; zeros give zeros.
#pragma once

#include <cstdint>

namespace codes {

constexpr unsigned kRsUnitMessageBytes = 520;
constexpr unsigned kRsUnitParityBytes = 8;

// parity[0..7] := the parity of unit[0..519].
void shm_gen_ecc520(const std::uint8_t* unit, std::uint8_t* parity);

}  // namespace codes
