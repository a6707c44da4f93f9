// The list page of the list-page skip schemes ("Techsonic Mode4/Mode5
// style") as a device must hold it, built byte by byte: the magic text,
// 0x00, 0xFF 0xFF, the count (listed bad blocks + 1, low byte first, in
// `count_bytes` bytes), two zeros, each listed block low byte first, 0xFF
// to the end of the 2112-byte page.
#pragma once

#include <cstdint>
#include <vector>

namespace listpage {

inline std::vector<std::uint8_t> ExpectedListPage(const char* magic, std::uint32_t count_bytes,
                                                  const std::vector<std::uint32_t>& bad)
{
    std::vector<std::uint8_t> page(2112, 0xFF);
    std::size_t at = 0;
    for (const char* c = magic; *c; ++c) page[at++] = static_cast<std::uint8_t>(*c);
    page[at++] = 0x00;
    at += 2;
    const std::uint32_t count = static_cast<std::uint32_t>(bad.size()) + 1;
    page[at++] = static_cast<std::uint8_t>(count);
    if (count_bytes == 2) page[at++] = static_cast<std::uint8_t>(count >> 8);
    page[at++] = 0x00;
    page[at++] = 0x00;
    for (std::uint32_t b : bad) {
        page[at++] = static_cast<std::uint8_t>(b);
        page[at++] = static_cast<std::uint8_t>(b >> 8);
    }
    return page;
}

}  // namespace listpage
