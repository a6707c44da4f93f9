// The 16-bit pair swap: exchanges the two bytes of every 16-bit word of a
// buffer in place.  A trailing odd byte has no partner and stays as it is.
// (The 4-byte reversal and the swap with a unit size are other routines.)
#pragma once

#include <cstdint>

void SwapBuff(std::uint8_t* buffer, std::uint32_t length);
