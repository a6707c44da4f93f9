// The 1-bit Hamming code of the FlashFX block-map page: SmartMedia line and
// column parities, inverted, as one 32-bit word, and its 3-byte stored form.
//
// Result r of DclEccGenerate(data, count):
//   bits 0..5        = not CP0 .. not CP5 (columns {0,2,4,6} {1,3,5,7}
//                      {0,1,4,5} {2,3,6,7} {0..3} {4..7} over all bytes)
//   bit 6 + 2k       = not LP(2k):     parity of the bytes whose index has bit k clear
//   bit 7 + 2k       = not LP(2k + 1): parity of the bytes whose index has bit k set
// for k = 0..12 (bits past 31 fall away).  For a 512-byte sector bits 0..23
// carry the code; 512 bytes of 0xFF or of 0x00 give 0xFFFFFFFF.
#pragma once

#include <cstdint>

// Per data byte: bits 0..5 its column parities CP0..CP5, bit 6 its own
// parity (1 = odd number of 1-bits), bit 7 zero.  The SmartMedia table.
extern const std::uint8_t ECC_CP_TABLE[256];
// Entry n: the four bits of n spread to the even bit positions (bit j to bit 2j).
extern const std::uint8_t merge[16];

std::uint32_t DclEccGenerate(const std::uint8_t* data, unsigned count);

// The three bytes a sector's code is stored as: (r >> 14), (r >> 6) (LP8..15
// and LP0..7, inverted) and (r << 2) | 3 (CP0..CP5 inverted in bits 2..7,
// bits 0 and 1 set); LP16 and LP17 are not stored.
void DclEccStore(std::uint32_t r, std::uint8_t out[3]);
