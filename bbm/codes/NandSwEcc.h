// The 3-byte software Hamming code of the FlashFX Pro 3.3 header pages on
// BCM5892 targets, not inverted (callers store the complement).
//
// Over data[0..count): with X the XOR of all bytes, P1 = parity(X & 0xAA),
// P2 = parity(X & 0xCC), P4 = parity(X & 0xF0), P1' = parity(X & 0x55),
// P2' = parity(X & 0x33), P4' = parity(X & 0x0F); LPo(k) / LPe(k) the
// parity of the bytes whose index has bit k set / clear (k = 0..8).
//   bits 0..2   P1 P2 P4          bits 12..14  P1' P2' P4'
//   bits 3..11  LPo(0..8)         bits 15..23  LPe(0..8)      bits 24..31 zero
#pragma once

#include <cstdint>

std::uint32_t NANDCalcSwEcc(const std::uint8_t* data, std::uint32_t count);
