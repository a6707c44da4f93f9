// The software ECC of the iMX NAND flash controller: in each 528-byte
// sector it rewrites (512 data bytes, then 16 spare bytes), a 3-byte code
// over the data and a 2-byte code over the first three spare bytes.  Both
// are the inverted Hamming parities of HammingParities (Hamming.h), so a
// sector of all 0xFF or all 0x00 codes as all ones.
//
// Notation: LP(2k) and LP(2k + 1) are the parities of the bytes whose index
// has bit k clear and set; CP0..CP5 the column parities of Hamming.h.
//
//   make_ecc_512byte, 24 bits: bit j = LP(j + 2) for j = 0..15, bits 16..21
//       = CP0..CP5, bit 22 = LP0, bit 23 = LP1.  Stored least significant
//       byte first: LP9..LP2 | LP17..LP10 | LP1 LP0 CP5..CP0 (bit 7 first).
//   make_ecc_3byte, 10 bits: bit 0 = LP2, bit 1 = LP3, bits 2..7 = CP0..CP5,
//       bit 8 = LP0, bit 9 = LP1.  Stored least significant byte first.
//
// Pure functions: no state, no allocation, no failure.
#pragma once

#include <cstdint>

namespace codes {

// out[0..7] = bits 0..7 of `byte` (each 0 or 1); out[8] = their XOR.
void parity_code(std::uint8_t byte, std::uint32_t out[9]);

// The 24-bit code of sector[0..511] in the low bits (upper 8 bits 0).
std::uint32_t make_ecc_512byte(const std::uint8_t* sector);

// The 10-bit code of spare[0..2] in the low bits (upper 22 bits 0).
std::uint32_t make_ecc_3byte(const std::uint8_t* spare);

constexpr unsigned kImxSectorCodeBytes = 5;

// Both codes as the controller keeps them: out[0..2] = make_ecc_512byte of
// data[0..511], out[3..4] = make_ecc_3byte of spare[0..2], each least
// significant byte first.  In a sector the five bytes sit at 518..522.
void ImxSectorCodes(const std::uint8_t* data, const std::uint8_t* spare, std::uint8_t out[kImxSectorCodeBytes]);

}  // namespace codes
