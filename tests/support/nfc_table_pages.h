// The table pages of the NFC and iMX partition schemes with bad-block
// tables ("Multi-Partition w NFC an BBT", "Generic MPF NFC_IMX_ECC & BBT",
// "Generic MPF NFC BBT ECC", "MPF MECC"), built here from their layouts:
// two bits per block (00 bad) and the signature "Bbt0" 01 FF, with either
// the Reed-Solomon check bytes of 528-byte sectors (reference_codes.h) or
// the iMX software ECC written out bit by bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "partition_settings.h"
#include "reference_codes.h"

namespace nfctest {

constexpr std::uint32_t kNfcLinBbtId = 160;
constexpr std::uint32_t kImxEccBbtId = 173;
constexpr std::uint32_t kImx35BbtId = 220;
constexpr std::uint32_t kMeccId = 234;

using Bytes = std::vector<std::uint8_t>;

inline void MarkBad(std::uint8_t* bitmap, std::uint32_t block)
{
    bitmap[block / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (block % 4))));
}

// A sector's check bytes at 519..527 from its bytes 0..518.
inline void StoreSectorChecks(std::uint8_t* sector)
{
    const Bytes checks = reference::FlashTableSectorChecks(sector);
    std::memcpy(sector + 519, checks.data(), checks.size());
}

// The iMX code bits of `n` bytes: every parity starts at 1; LP(2k) / LP(2k + 1)
// take the bits of the bytes whose index bit k is 0 / 1, CP0..CP5 the column bits.
inline void ImxParities(const std::uint8_t* d, unsigned n, unsigned address_bits, int lp[18], int cp[6])
{
    static const int kColumns[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int i = 0; i < 18; ++i) lp[i] = 1;
    for (int c = 0; c < 6; ++c) cp[c] = 1;
    for (unsigned i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const int bit = (d[i] >> b) & 1;
            for (unsigned k = 0; k < address_bits; ++k) lp[2 * k + ((i >> k) & 1)] ^= bit;
            for (int c = 0; c < 6; ++c)
                for (int m : kColumns[c])
                    if (m == b) cp[c] ^= bit;
        }
}

// The five iMX code bytes: over data[0..511], then over spare[0..2].
inline Bytes ImxCodes(const std::uint8_t* data, const std::uint8_t* spare)
{
    int lp[18], cp[6];
    ImxParities(data, 512, 9, lp, cp);
    std::uint32_t main_code = 0;
    for (int j = 0; j < 16; ++j) main_code |= std::uint32_t(lp[j + 2]) << j;
    for (int c = 0; c < 6; ++c) main_code |= std::uint32_t(cp[c]) << (16 + c);
    main_code |= std::uint32_t(lp[0]) << 22 | std::uint32_t(lp[1]) << 23;
    ImxParities(spare, 3, 2, lp, cp);
    std::uint32_t spare_code = std::uint32_t(lp[2]) | std::uint32_t(lp[3]) << 1;
    for (int c = 0; c < 6; ++c) spare_code |= std::uint32_t(cp[c]) << (2 + c);
    spare_code |= std::uint32_t(lp[0]) << 8 | std::uint32_t(lp[1]) << 9;
    return {static_cast<std::uint8_t>(main_code), static_cast<std::uint8_t>(main_code >> 8),
            static_cast<std::uint8_t>(main_code >> 16), static_cast<std::uint8_t>(spare_code),
            static_cast<std::uint8_t>(spare_code >> 8)};
}

inline void SwapPairs(std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// "Generic MPF NFC_IMX_ECC & BBT": the template page with the bitmap at
// 0..W-1 (W = main words / 4), "Bbt0" 01 FF at W, the page swapped in pairs
// on a 16-bit bus, then the codes at W+6..W+10.
inline Bytes ImxTablePage(Bytes page, const std::vector<std::uint32_t>& bad, std::uint32_t main_words = 2048,
                          bool wide = false)
{
    const std::uint32_t w = main_words / 4;
    std::memset(page.data(), 0xFF, w);
    const std::uint8_t header[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::memcpy(page.data() + w, header, 6);
    for (std::uint32_t b : bad) MarkBad(page.data(), b);
    if (wide) SwapPairs(page.data(), page.size());
    const Bytes codes = ImxCodes(page.data(), page.data() + w);
    std::memcpy(page.data() + w + 6, codes.data(), codes.size());
    return page;
}

}  // namespace nfctest
