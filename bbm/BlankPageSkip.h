// Blank pages left out while the host programs without verifying (host
// operation 3): a page whose image data are all 0xFF, main and spare bytes,
// gets no data on any socket, so its cells stay erased.  Shared by the MLC
// schemes of the skip and partition families.
#pragma once

#include <cstdint>

#include "ProgAPI.h"

// The host operation in which blank pages are left out.
constexpr int kBlankPageSkipOperation = 3;

// The blank template: `bytes` bytes of 0xFF from the run-time heap (the
// caller releases it with delete[]).  A heap that has none raises 553 "Not
// Enough Available Memory." with `file`.
std::uint8_t* BlankPageMake(FlashProgAPI* api, std::uint32_t bytes, const char* file);

// While the host runs operation 3 and the first `bytes` at data[0] equal
// the template: data[0..3] become null and the debug console gets "Page
// Skip on Blk = %d, Page = %d\n".  True when the page was left out.
bool BlankPageDrop(FlashProgAPI* api, const std::uint8_t* blank, std::uint32_t bytes, std::uint32_t block,
                   std::uint32_t page, std::uint8_t* data[4]);
