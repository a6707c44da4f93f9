// The settings and the table page of "Mixed style Multiple Partition",
// built here from the page layout: 528-byte sectors whose 512 data bytes
// hold two bits per block (00 bad), the signature at page bytes 514..517,
// the version 1 at byte 1040 and each sector's RS(520, 512) parity over
// GF(2^10) at bytes 528 s + 518 .. 528 s + 527 (reference_codes.h); every
// other byte the image's.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "SimHost.h"
#include "reference_codes.h"

namespace mixedtest {

constexpr std::uint32_t kMixedStyleId = 156;
constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

// "QMP Partition <n> <what>", n counted from 1.
inline std::string Key(unsigned n, const char* what)
{
    return "QMP Partition " + std::to_string(n) + " " + what;
}

// One partition's settings; kAbsent leaves a key out.
struct Partition {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t length;
    std::uint32_t attribute = kAbsent;
    std::uint32_t style = kAbsent;
    std::uint32_t max_bb = kAbsent;
};

inline void SetPartitions(sim::SimHost& host, const std::vector<Partition>& parts)
{
    for (unsigned n = 1; n <= parts.size(); ++n) {
        const Partition& p = parts[n - 1];
        const std::pair<const char*, std::uint32_t> keys[] = {{"Start", p.start},         {"End", p.end},
                                                              {"Length", p.length},       {"Attribute", p.attribute},
                                                              {"Style", p.style},         {"maxBB", p.max_bb}};
        for (const auto& k : keys) {
            if (k.second == kAbsent)
                host.RemoveSetting(Key(n, k.first));
            else
                host.SetValue(Key(n, k.first), k.second);
        }
    }
}

// The table page a socket with these bad blocks gets for table page `page`
// of a copy, on a device of `dev_blocks`, from the image's page (any whole
// number of 528-byte sectors).
inline std::vector<std::uint8_t> ExpectedTablePage(std::vector<std::uint8_t> page_bytes, const char* signature,
                                                   const std::vector<std::uint32_t>& bad,
                                                   std::uint32_t dev_blocks = 1024, std::uint32_t page = 0)
{
    const std::uint32_t sectors = static_cast<std::uint32_t>(page_bytes.size() / 528);
    const std::uint32_t main_bytes = sectors * 512;
    std::memcpy(page_bytes.data() + 514, signature, 4);
    for (std::uint32_t s = 0; s < sectors; ++s) {
        std::uint8_t* sector = page_bytes.data() + 528 * s;
        std::memset(sector, 0xFF, 512);
        const std::uint32_t first = page * main_bytes * 4 + 2048 * s;
        if (first <= dev_blocks)
            for (std::uint32_t b : bad)
                if (b >= first && b < first + 2048) {
                    const std::uint32_t k = b - first;
                    sector[k / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (k % 4))));
                }
        const std::vector<std::uint8_t> parity = reference::Rs1024SectorParity(sector);
        std::memcpy(sector + 518, parity.data(), 10);
    }
    if (sectors > 1) page_bytes[1040] = 0x01;
    return page_bytes;
}

}  // namespace mixedtest
