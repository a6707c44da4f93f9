// The 3-byte Hamming code of a 512-byte sector read as 256 16-bit words, as
// the Motorola table pages carry it (ECC_Hamming_3BYTE).  The 24 parities are
// those of make_ecc_256word (Hamming256Word.h), uninverted and repacked.
//
// Words: type 1 (8-bit bus) w(j) = data[2j] + 256 data[2j + 1]; type 2
// (16-bit bus) w(j) = 256 data[2j] + data[2j + 1].  C1k / C0k: parity of the
// bits of the XOR of all words whose bit number has bit k set / clear (k =
// 0..3); R1m / R0m: XOR of the parities of the words whose index has bit m
// set / clear (m = 0..7).
//   code[0] = R03 R02 R01 R00 C03 C02 C01 C00   (bit 7 first)
//   code[1] = R13 R12 R11 R10 C13 C12 C11 C10
//   code[2] = R17 R16 R15 R14 R07 R06 R05 R04
// "abc" followed by 509 zero bytes gives 0B 0B 00 for either type.
#pragma once

#include <cstdint>

void ECC_Hamming_3BYTE(const std::uint8_t* data, std::uint8_t code[3], int type);
