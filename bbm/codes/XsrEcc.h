// The sector codes of the XSR page formats' spare slots: the 24-bit code of
// "XSR with ADI solution" and the 28-bit code of "Samsung GBBM2.2 For PIA
// File", each over one 512-byte sector.
//
// Notation as in Hamming.h: LP(2k) and LP(2k + 1) are the parities of the
// bits of the bytes (or 16-bit units) whose index bit k is 0 and 1; CP0..CP5
// the bit-column parities of Hamming.h.
#pragma once

#include <cstdint>

// 24 bits.  With word_size 1 the sector is 512 bytes: S = LP0..LP17 in bits
// 0-17, CP0..CP5 in bits 18-23 (EccGen3's three bytes as one little-endian
// value).  With word_size 2 it is 256 16-bit units, byte 2j the low byte of
// unit j: S = LP0..LP15 over the unit indexes in bits 0-15, and for
// column-index bit t = 0..3 of the 16 columns the parity of the columns with
// bit t clear in bit 16 + 2t, set in bit 17 + 2t.  S is inverted and
// regrouped:
//   ecc[0] = bits 4-11,  ecc[1] = bits 12-19,
//   ecc[2] = bits 0-3 in its high nibble, bits 20-23 in its low nibble.
// An all-0xFF sector gives FF FF FF.
void XsrEcc24(const std::uint8_t* sector, std::uint32_t word_size, std::uint8_t ecc[3]);

// 28 bits in four bytes: EccGen3 of the 512 bytes, inverted, then
//   ecc[3] = LP21 LP20 LP19 LP18 in bits 7-4 (LP18 = LP20 = the parity of
//            the whole sector, LP19 = LP21 = 0), inverted, and 0 in bits 3-0.
// All-0xFF and all-zero sectors give FF FF FF F0; an odd total parity ends in A0.
void XsrEcc28(const std::uint8_t* sector, std::uint8_t ecc[4]);
