// The MTK spare codes: the line and column parities of Hamming.h over 512,
// 256 or 8 bytes, packed the way the MTK NAND drivers read them.
//
// Notation as in Hamming.h, with LP(2k) = L(k, 0) and LP(2k + 1) = L(k, 1),
// CP0..CP5 = C0..C5.  Bit 7 first:
//
// GetECCVal, 512 bytes, k = 0..8, plain parities (all-0x00 and all-0xFF
// sectors give 00 00 00 00):
//   out[0] = LP8 LP6 LP4 LP2 LP0 CP4 CP2 CP0
//   out[1] = 0 0 0 0 LP16 LP14 LP12 LP10
//   out[2] = LP9 LP7 LP5 LP3 LP1 CP5 CP3 CP1
//   out[3] = 0 0 0 0 LP17 LP15 LP13 LP11
// that is two 12-bit little-endian values: the parities over index bits 0,
// then those over index bits 1 (bits 0-2 the column parities, bits 3-11 the
// line parities of index bits 0..8).
//
// make_ecc_256_ECC2, 256 bytes, k = 0..7, every parity inverted (7F F7 FF
// for all-0x00 or all-0xFF data):
//   out[0] = 0 LP14 LP12 LP10 LP8 LP6 LP4 LP2
//   out[1] = LP0 CP4 CP2 CP0 0 LP15 LP13 LP11
//   out[2] = LP9 LP7 LP5 LP3 LP1 CP5 CP3 CP1
//
// make_ecc_8_ECC2, 8 bytes, k = 0..3, every parity inverted (LP7 is always
// 1; 7F 7F for all-0x00 or all-0xFF data):
//   out[0] = 0 LP6 LP4 LP2 LP0 CP4 CP2 CP0
//   out[1] = 0 LP7 LP5 LP3 LP1 CP5 CP3 CP1
//
// Pure functions: reentrant, no global result.
#pragma once

#include <cstdint>

// The 4-byte code of sector[0..511].
void GetECCVal(const std::uint8_t* sector, std::uint8_t* out);
// The 3-byte code of data[0..255].
void make_ecc_256_ECC2(std::uint8_t* out, const std::uint8_t* data);
// The 2-byte code of data[0..7].
void make_ecc_8_ECC2(std::uint8_t* out, const std::uint8_t* data);
