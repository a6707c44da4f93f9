// The system block of "Pantech Bad Block Management", built here from the
// layout: the 16384 bytes of system data, and the eight 2112-byte pages of
// four 528-byte units (each 4-byte group reversed, then the unit's
// Reed-Solomon parity over GF(2^10), computed by long division here).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reference_codes.h"

namespace pantechtest {

constexpr std::uint32_t kPantechId = 118;

inline void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) d[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The system data of a socket whose partitions list these bad blocks.
inline std::vector<std::uint8_t> SystemData(const std::vector<std::uint32_t> (&lists)[3])
{
    std::vector<std::uint8_t> d(16384, 0xFF);
    const std::string version = "OKNFS_SYS_FAT_100S";
    for (std::size_t at : {std::size_t(0), std::size_t(0x3E00)}) {
        std::memcpy(d.data() + at, version.c_str(), version.size() + 1);
    }
    Put32(d, 0x200, 3);
    Put32(d, 0x204, 13);
    Put32(d, 0x208, 11);
    const std::uint32_t start[3] = {16, 6144, 16384}, length[3] = {6128, 10240, 16384};
    for (unsigned p = 0; p < 3; ++p) {
        Put32(d, 0x210 + 0xA4 * p, 0x00010001);
        Put32(d, 0x214 + 0xA4 * p, start[p]);
        Put32(d, 0x218 + 0xA4 * p, length[p]);
        std::memcpy(d.data() + 0xA00 + 0x800 * p, "OKNFS1S0", 8);
        Put32(d, 0xA08 + 0x800 * p, static_cast<std::uint32_t>(lists[p].size()));
        for (std::size_t k = 0; k < lists[p].size(); ++k) Put32(d, 0xA0C + 0x800 * p + 4 * k, lists[p][k] * 16);
        std::memcpy(d.data() + 0x11F8 + 0x800 * p, "OKNFS1S0", 8);
    }
    return d;
}

// x^6 m(x) mod (x + 1)(x + a)...(x + a^5) over GF(2^10) / 0x409; the
// symbols are the unit's bytes bit-reversed into bits 9..2.
inline std::vector<std::uint8_t> UnitParity(const std::uint8_t* unit)
{
    std::vector<std::uint32_t> g = {1};
    std::uint32_t root = 1;
    for (int i = 0; i < 6; ++i) {
        std::vector<std::uint32_t> next(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= reference::Gf1024Mul(g[k], root);
        }
        g = next;
        root = reference::Gf1024Mul(root, 2);
    }
    std::vector<std::uint32_t> r(526, 0);  // r[k]: coefficient of x^(525 - k)
    for (unsigned j = 0; j < 520; ++j) {
        std::uint32_t s = 0;
        for (unsigned k = 0; k < 8; ++k) s |= ((unit[j] >> k) & 1u) << (9 - k);
        r[j] = s;
    }
    for (unsigned j = 0; j < 520; ++j) {
        const std::uint32_t lead = r[j];
        if (!lead) continue;
        for (unsigned k = 0; k <= 6; ++k) r[j + k] ^= reference::Gf1024Mul(lead, g[6 - k]);
    }
    std::uint64_t v = 0;
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned b = 0; b < 10; ++b)
            if ((r[520 + i] >> b) & 1u) v |= std::uint64_t(1) << (59 - 10 * i - b);
    std::vector<std::uint8_t> parity(8);
    for (unsigned b = 0; b < 8; ++b) parity[b] = static_cast<std::uint8_t>(v >> (56 - 8 * b));
    return parity;
}

// System page g (0..7) of that data.
inline std::vector<std::uint8_t> SystemPage(const std::vector<std::uint8_t>& data, unsigned g)
{
    std::vector<std::uint8_t> page(2112);
    for (unsigned u = 0; u < 4; ++u) {
        std::uint8_t input[520];
        std::memcpy(input, data.data() + 2048 * g + 512 * u, 512);
        std::memset(input + 512, 0xFF, 8);
        if (u == 0 && g < 2) std::memcpy(input + 512, data.data() + 2048 * g + 2000, 4);
        std::uint8_t* unit = page.data() + 528 * u;
        for (unsigned i = 0; i < 520; ++i) unit[i] = input[(i & ~3u) + 3 - (i & 3u)];
        const std::vector<std::uint8_t> parity = UnitParity(unit);
        std::memcpy(unit + 520, parity.data(), 8);
    }
    return page;
}

}  // namespace pantechtest
