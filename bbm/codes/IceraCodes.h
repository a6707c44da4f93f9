// The checksum of the ICERA header page and the 2-byte fragment code of its
// table pages.
#pragma once

#include <cstdint>

// CalculateChecksumI4: over the length / 4 little-endian 32-bit words w of
// data, sum += ((w AND 0xFFFF) << 8) OR ((w >> 16) AND 0xFF), wrapping at 32
// bits; while the upper half is nonzero, sum = (sum AND 0xFFFF) OR (sum >> 16)
// (an OR, not an addition); the answer is NOT sum, so its upper 16 bits are
// 0xFFFF.  "abc" and 53 zero bytes give 0xFFFF9E9C (stored 9C 9E FF FF); 56
// zero bytes 0xFFFFFFFF.
std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::uint32_t length);

// mphalnand_ECCCalculate: X = the XOR of the length / 4 little-endian words,
// folded to a byte (the XOR of those bytes); R = the XOR of the indexes of
// all bytes (0 .. length - 1) whose eight bits have odd parity; with Xk = bit
// k of X: C0 = X0^X1^X5^X6^X7, C1 = X1^X3^X4^X7, C2 = X0^X1^X2^X4^X6,
// C3 = X0^X2^X3^X5; the code is C0 | C1 << 1 | C2 << 2 | C3 << 3 | R << 4
// (14 bits for 528 bytes).  "abc" and 525 zero bytes give 0x001C.
std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::uint32_t length);
