// The Atmel-style 6-byte sector code of "Monahans with AtmelECC": two
// 22-bit Hamming codes, one per 256-byte half of a 512-byte sector, each
// over the half with its byte pairs exchanged.
//
// Compute256(data, code): X = XOR of the 256 bytes; LP ^= i and LPC ^=
// 255 - i for each byte i of odd parity; CP ^= c and CPC ^= 7 - c for each
// bit c set in X.  Packed most significant bit first: LP7 LPC7 .. LP4 LPC4 |
// LP3 LPC3 .. LP0 LPC0 | CP2 CPC2 CP1 CPC1 CP0 CPC0 0 0, then inverted (all
// 0x00 or all 0xFF gives FF FF FF).
#pragma once

#include <cstdint>

// Exchanges bytes 2k and 2k + 1 of a 256-byte buffer, k = 0..127.
void Byte256Swap(std::uint8_t* buffer);
void Compute256(const std::uint8_t* data, std::uint8_t* code);
// code[3h .. 3h + 2] = Compute256 of half h of the sector after Byte256Swap.
void ECC_Monahans_2_3BByte(const std::uint8_t* sector, std::uint8_t* code);
