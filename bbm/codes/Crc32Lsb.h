// Check codes over bytes, as the HCC EFFS table page carries them.
#pragma once

#include <cstdint>

// A 32-bit CRC taken least significant bit first: the register starts at
// `init`; for each bit b of each byte, from bit 0, r = (r >> 1) ^ poly_reflected
// when (r ^ b) is odd, else r >> 1.  No final XOR.  With poly_reflected
// 0x84088000 (0x00011021 bit-reversed) and init 1 this is the CRC with
// polynomial 0x00011021, input and output reflected, initial value 0x80000000;
// over "123456789" it gives 0x04FC6C0A.
std::uint32_t Crc32LsbFirst(const std::uint8_t* data, std::uint32_t length, std::uint32_t poly_reflected,
                            std::uint32_t init);

// The position code of data[0..length): bits numbered n = 0, 1, ... from bit 0
// of byte 0 (bit n is bit n % 8 of byte n / 8); the XOR, over every 1 bit, of
// 0xFFFF * (n + 1) modulo 2^32.  2048 bytes of 0xFF give 0; "abc" and a zero
// byte give 0x000B000B.
std::uint32_t PositionCode32(const std::uint8_t* data, std::uint32_t length);
