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
