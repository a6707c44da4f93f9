// The table pages of "Motorola NAND", built here from the layout: two bits a
// block in the bad-block table, a 16-bit entry a block in the block map, the
// 3-byte Hamming code of each 512-byte sector (written bit by bit) at spare
// 40 + 3i, and on page 0 spare byte 1 = 0x00 and the marker in the last four
// spare bytes.  8-bit bus, 2048 + 64-byte pages.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace motorolatest {

constexpr std::uint32_t kMotorolaId = 174;

// ECC_Hamming_3BYTE by its definition: column parities C0k / C1k of the XOR
// of all words, row parities R0m / R1m of the word parities.
inline std::vector<std::uint8_t> Hamming3ByBits(const std::uint8_t* data, int type)
{
    auto word = [&](unsigned j) {
        return type == 2 ? static_cast<unsigned>((data[2 * j] << 8) | data[2 * j + 1])
                         : static_cast<unsigned>(data[2 * j] | (data[2 * j + 1] << 8));
    };
    unsigned c[2][4] = {}, r[2][8] = {};
    for (unsigned j = 0; j < 256; ++j)
        for (unsigned bit = 0; bit < 16; ++bit) {
            const unsigned v = (word(j) >> bit) & 1u;
            for (unsigned k = 0; k < 4; ++k) c[(bit >> k) & 1u][k] ^= v;
            for (unsigned m = 0; m < 8; ++m) r[(j >> m) & 1u][m] ^= v;
        }
    std::vector<std::uint8_t> code(3, 0);
    for (unsigned k = 0; k < 4; ++k) {
        code[0] = static_cast<std::uint8_t>(code[0] | (c[0][k] << k) | (r[0][k] << (4 + k)));
        code[1] = static_cast<std::uint8_t>(code[1] | (c[1][k] << k) | (r[1][k] << (4 + k)));
        code[2] = static_cast<std::uint8_t>(code[2] | (r[0][4 + k] << k) | (r[1][4 + k] << (4 + k)));
    }
    return code;
}

// The codes, and for page 0 the marker, into a 2112-byte table page.
inline void Finish(std::vector<std::uint8_t>& page, const char* marker)
{
    for (unsigned i = 0; i < 4; ++i) {
        const std::vector<std::uint8_t> code = Hamming3ByBits(page.data() + 512 * i, 1);
        std::memcpy(page.data() + 2048 + 40 + 3 * i, code.data(), 3);
    }
    if (!marker) return;
    page[2049] = 0x00;
    std::memcpy(page.data() + 2108, marker, 4);
}

// Bad-block table page 0 of a device of up to 8192 blocks.
inline std::vector<std::uint8_t> TablePage(const std::vector<std::uint32_t>& bad, const char* marker)
{
    std::vector<std::uint8_t> page(2112, 0xFF);
    for (std::uint32_t b : bad) page[b / 4] = static_cast<std::uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
    Finish(page, marker);
    return page;
}

// Block-map page `n` (1024 entries a page): entries (block, index in the
// replacement area).
inline std::vector<std::uint8_t> MapPage(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& entries,
                                         unsigned n, const char* marker)
{
    std::vector<std::uint8_t> page(2112, 0xFF);
    for (const auto& e : entries)
        if (e.first / 1024 == n) {
            page[2 * (e.first % 1024)] = static_cast<std::uint8_t>(e.second);
            page[2 * (e.first % 1024) + 1] = static_cast<std::uint8_t>(e.second >> 8);
        }
    Finish(page, marker);
    return page;
}

}  // namespace motorolatest
