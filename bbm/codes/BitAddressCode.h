// The 32-bit bit-address code of a sector, as Lexmark relocation pages carry
// it: for every 1-bit at address a = 8 x byte index + bit index (bit 0 the
// least significant), the code is XORed with ((NOT a AND 0xFFF) << 16) OR a.
// Bits 0..11 are the XOR of the addresses of all 1-bits, bits 16..27 that of
// their 12-bit complements, bits 12..15 and 28..31 are 0.  Sectors of up to
// 512 bytes (4096 bit addresses).  All-0x00 and all-0xFF sectors give 0.
#pragma once

#include <cstdint>

std::uint32_t BitAddressCode32(const std::uint8_t* data, std::uint32_t length);
