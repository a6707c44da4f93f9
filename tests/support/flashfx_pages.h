// The pages the FlashFX schemes must leave on a device, built here from the
// formats as written: the block-map page (BMP) with its parity fields and
// map entries, the spare bytes the 4.1 and MarvelECC schemes add, and the
// FlashFX Pro 3.3 "dBBM5.00" header with its CRC and the BCM5892 spare.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "reference_codes.h"

namespace fxtest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kBad = 0x7FFFFFFE;
constexpr std::uint32_t kBmp = 0x7FFFFFFF;
constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
inline std::uint32_t Replaces(std::uint32_t block) { return 0x80000000u | block; }

// `value` with bit `bit` set or cleared so that it holds an odd number of 1s.
inline std::uint32_t OddParity(std::uint32_t value, int bit)
{
    value &= ~(1u << bit);
    int ones = 0;
    for (int k = 0; k < 32; ++k) ones += (value >> k) & 1;
    return ones % 2 ? value : value | (1u << bit);
}

// The 16-bit bus form of a page: the two bytes of every word exchanged.
inline Bytes Swapped16(Bytes page)
{
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

inline void Put16(Bytes& p, std::size_t at, std::uint32_t v)
{
    p[at] = static_cast<std::uint8_t>(v);
    p[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& p, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// What a BMP copy says.
struct Bmp {
    std::uint32_t count;       // data blocks (before the parity bit)
    std::uint32_t reserved;    // reserved blocks (before the parity bit)
    std::map<std::uint32_t, std::uint32_t> entries;  // map entry k -> value; the rest kFree
    std::uint32_t block_code = 17;                   // 64 pages of 2048 bytes: 2^17
};

// Copy `copy` of the page in its 8-bit form, spare all 0xFF.
inline Bytes BmpPage8(const Bmp& b, unsigned copy, std::uint32_t main = 2048, std::uint32_t spare = 64)
{
    Bytes p(main + spare, 0xFF);
    const std::uint8_t signature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    std::memcpy(p.data(), signature, 8);
    for (std::size_t at : {8u, 16u}) Put32(p, at, OddParity(b.count, 31));
    for (std::size_t at : {12u, 20u}) Put16(p, at, OddParity(b.block_code, 15));
    Put16(p, 14, copy ? 0xFFFF : 0x0000);
    Put16(p, 22, main <= 512 ? 512 : 2048);
    for (std::size_t at : {26u, 28u}) Put16(p, at, OddParity(b.reserved, 15));
    for (std::uint32_t k = 0; k < (main - 32) / 4; ++k) {
        auto it = b.entries.find(k);
        Put32(p, 32 + 4 * k, it == b.entries.end() ? kFree : it->second);
    }
    return p;
}

// "Datalight FlashFX Pro 4.1": status 0x0F at spare `status`, the stored
// sector codes of the sectors that fit between the two copies at `ecc1`
// and `ecc2` (8-bit form).
inline void AddV41Spare(Bytes& p, std::uint32_t main, std::uint32_t ecc1 = 12, std::uint32_t ecc2 = 8,
                        std::uint32_t status = 7)
{
    const std::uint32_t spare = static_cast<std::uint32_t>(p.size()) - main;
    if (status < spare) p[main + status] = 0x0F;
    const std::uint32_t room = ecc1 > ecc2 ? ecc1 - ecc2 : ecc2 - ecc1;
    for (std::uint32_t j = 0; 512 * j < main && 3 * j + 3 <= room; ++j) {
        const Bytes code = reference::DclStored(p.data() + 512 * j);
        for (std::uint32_t start : {ecc1, ecc2})
            if (start + 3 * j + 3 <= spare) std::copy(code.begin(), code.end(), p.begin() + main + start + 3 * j);
    }
}

// "FlashFX Pro 3.0 with MarvelECC": the Marvell code of each sector of the
// page as the bus holds it, at spare 40 + 6j (pairs exchanged on 16 bits).
inline void AddMarvellSpare(Bytes& bus_page, std::uint32_t main, bool bus16)
{
    for (std::uint32_t j = 0; j < main / 512; ++j) {
        const Bytes e = reference::Monahans6Byte(bus_page.data() + 512 * j, bus16 ? 2 : 1);
        for (unsigned i = 0; i < 6; ++i) bus_page[main + 40 + 6 * j + i] = bus16 ? e[i ^ 1] : e[i];
    }
}

// What a FlashFX Pro 3.3 header says (8-bit form, H = 48 + 4 (max + 2) bytes).
struct Header {
    std::uint32_t dev_blocks = 1024;
    std::uint32_t max = 24;
    std::uint32_t serial = 0;
    std::uint32_t pages = 64;
    std::uint32_t log2_main = 11;
    std::uint32_t next = 0;                              // the next header block
    std::uint32_t header = 0;                            // the header block
    std::map<std::uint32_t, std::uint32_t> blocks = {};  // replacement block -> the bad block it holds
};

inline Bytes HeaderBytes(const Header& h)
{
    const std::uint32_t reserved = h.max + 2;
    Bytes b(48 + 4 * reserved, 0xFF);
    std::memcpy(b.data(), "dBBM5.00", 8);
    Put32(b, 8, h.serial);
    Put32(b, 12, 12);
    Put16(b, 16, h.pages);
    b[18] = static_cast<std::uint8_t>(h.log2_main);
    b[19] = 0;
    Put32(b, 20, reserved);
    Put32(b, 24, h.dev_blocks - reserved);
    Put32(b, 28, reserved);
    Put32(b, 32, 1);
    Put32(b, 36, h.next);
    Put32(b, 40, 0);
    Put32(b, 44, 0);
    for (const auto& [at, bad] : h.blocks) Put32(b, 44 + 4 * (h.dev_blocks - at), bad);
    for (std::uint32_t own : {h.next, h.header}) Put32(b, 44 + 4 * (h.dev_blocks - own), own | 0x10000000u);
    Put32(b, 44, reference::Crc32Ieee(b.data(), b.size()));
    return b;
}

// Page 0 of the header block: the image page with the header in its main area.
inline Bytes HeaderPage(const Bytes& header, Bytes image_page, std::uint32_t main = 2048)
{
    std::fill(image_page.begin(), image_page.begin() + main, 0xFF);
    std::copy(header.begin(), header.end(), image_page.begin());
    return image_page;
}

// "FlashFX Pro 3.3 with BCM5892" on a 2048-byte (or 512-byte) header page in
// byte order: marker, inverted sector codes from `pos`, the spare code.
inline void AddBcmSpare(Bytes& p, std::uint32_t main, std::uint32_t pos)
{
    std::uint8_t* sp = p.data() + main;
    const std::uint8_t marker[4] = {0x42, 0x64, 0xD9, 0x12};
    std::uint32_t covered = 32;
    if (main == 512) {
        std::memcpy(sp, marker, 4);
        sp[4] = 0x0F;
        covered = 8;
    } else {
        sp[1] = 0x0F;
        std::memcpy(sp + 2, marker, 4);
    }
    const std::uint32_t n = main / 512;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t e = ~reference::NandSwCode(p.data() + 512 * k, 512);
        for (unsigned i = 0; i < 3; ++i) sp[pos + 3 * k + i] = static_cast<std::uint8_t>(e >> (8 * i));
    }
    // P1 P2 P4 LPo(0..4), then P1' P2' P4' LPe(0..4) of the covered bytes, inverted.
    const std::uint32_t e = ~reference::NandSwCode(sp, covered);
    sp[pos + 3 * n] = static_cast<std::uint8_t>(e);
    sp[pos + 3 * n + 1] = static_cast<std::uint8_t>(((e >> 12) & 0x0F) | (((e >> 16) & 0x0F) << 4));
}

}  // namespace fxtest
