// The 24-bit Hamming code of a sector of 256 16-bit words (4096 data bits),
// as DPS records carry it in their spare bytes.
//
// Data bit k (0..15) of word m (0..255) has the address a = 16 m + k.  For
// address bit t, P0[t] is the parity of all data bits whose address bit t is
// 0 and P1[t] of those where it is 1.  Before inversion:
//   bits 2u, 2u + 1 (u = 0..7)        = P0[4 + u], P1[4 + u]  (word-index bits)
//   bits 16 + 2t, 17 + 2t (t = 0..3)  = P0[t], P1[t]          (bit-in-word bits)
// All 24 bits are then complemented; bits 24..31 are 0.  All-0xFFFF and
// all-zero sectors give 0xFFFFFF.
#pragma once

#include <cstdint>

std::uint32_t make_ecc_256word(const std::uint16_t words[256]);
