// Host-heap buffers that a scheme builds its pages and tables in.  A heap
// that has no buffer to give raises 553 with the caller's text, line and
// file; the scheme's destructor gives every buffer back.
#pragma once

#include <cstdint>

#include "ProgAPI.h"

// `size` bytes filled with `fill`.
std::uint8_t* HostBufferTake(FlashProgAPI* api, std::uint32_t size, std::uint8_t fill, const char* failure_text,
                             std::uint16_t line, const char* file);
// One buffer per DUT, for each DUT that has none yet (buffers survive a
// second Initialize).
void HostBuffersTake(FlashProgAPI* api, std::uint8_t* (&buffers)[4], std::uint32_t size, std::uint8_t fill,
                     const char* failure_text, std::uint16_t line, const char* file);
// Gives a buffer back (null is ignored) and clears the pointer.
void HostBufferGiveBack(FlashProgAPI* api, std::uint8_t*& buffer);
void HostBuffersGiveBack(FlashProgAPI* api, std::uint8_t* (&buffers)[4]);
