// Byte-order routines that several scheme families carry as members.
//
// SwapBuff: the 16-bit pair swap, exchanges the two bytes of every 16-bit
// word of a buffer in place.  A trailing odd byte has no partner and stays as
// it is.  SwapEndian: a 32-bit value with its four bytes in reverse order.
// SwapEndianBuff: the swap by a unit size.
#pragma once

#include <cstdint>

void SwapBuff(std::uint8_t* buffer, std::uint32_t length);

// Bits 0-7 become bits 24-31, 8-15 become 16-23, and so on.
std::uint32_t SwapEndian(std::uint32_t value);

// The first `length` bytes in units of `unit` bytes: unit 2 exchanges the two
// bytes of every 16-bit unit (SwapBuff), unit 4 reverses the four bytes of
// every 32-bit unit; a trailing part shorter than the unit stays as it is.
// Any other unit changes nothing.
void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length, std::uint32_t unit);
