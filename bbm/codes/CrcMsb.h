// A CRC taken most significant bit first, of any width up to 32 bits.
#pragma once

#include <cstdint>

// The register (width bits, 1..32) starts at `init`; for each byte, for each
// bit from bit 7 down: top = the register's bit width - 1; the register
// shifts left by one (keeping width bits); when top differs from the data
// bit, register ^= poly.  No reflection, no final XOR.  Width 16, poly
// 0x8005, init 0x4F4E gives 0x2771 over "123456789" and 0x4F4E over no bytes.
// Another width answers 0.
std::uint32_t CrcMsbFirst(const std::uint8_t* data, std::uint32_t length, unsigned width, std::uint32_t poly,
                          std::uint32_t init);

// The 32-bit CRC whose register is the message itself: bytes 0..3, read
// most significant byte first and inverted, are the start; every further
// byte is shifted in at the bottom (r = T[r >> 24] ^ (r << 8 | byte), T the
// table of `poly` taken most significant bit first); no zero bytes follow the
// data; the result is inverted.  So it equals NOT(CrcMsbFirst(data[0 ..
// length - 5], 32, poly, 0xFFFFFFFF) ^ bytes length-4 .. length-1 read most
// significant byte first): over a message followed by four zero bytes it is
// CRC-32/BZIP2 of the message for poly 0x04C11DB7; over 61 62 63 64 65 it
// is 0x7BF0FF0E; over four bytes it is those bytes.  Fewer than four bytes
// answer 0.
std::uint32_t Crc32MsbShiftedIn(const std::uint8_t* data, std::uint32_t length, std::uint32_t poly);
