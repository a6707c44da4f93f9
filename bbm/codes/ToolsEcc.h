// The 3-byte Hamming code of the Voicemate2 management pages and table
// words (tools_calculate_ecc), over n bytes (1..255; the pages use 128 and
// 4), without inversion.
//
// Line accumulators: L(2k) is the XOR of the bytes whose index has bit k
// clear, L(2k + 1) of those with it set, for k = 0, 1 and, when n > 4, also
// k = 2..6 (bit 7 of the index takes no part); LPj = parity of Lj.  Column
// parities of x = the XOR of all bytes: CP0 = x0^x2^x4^x6, CP1 = x1^x3^x5^x7,
// CP2 = x0^x1^x4^x5, CP3 = x2^x3^x6^x7, CP4 = x0^x1^x2^x3, CP5 = x4^x5^x6^x7.
//
// Result (24 bits): bit j = LPj for j = 0..13 (LP4..LP13 are 0 when n <= 4),
// bits 14, 15 = 0, bits 16..21 = CP0..CP5, bits 22, 23 = 0.  "abc" gives
// 0x0F0003.
#pragma once

#include <cstdint>

std::uint32_t tools_calculate_ecc(const std::uint8_t* data, std::uint32_t n);
