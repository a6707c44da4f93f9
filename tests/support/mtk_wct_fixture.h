// The MTK WCT schemes under test ("MTK WCT/SE2/CS5 Style" 178 and its V306
// revision 185): their settings as one record, and the image pieces they
// read (the FDM 4.x map table, the FDM 5.0 block list and region headers,
// the ex-header), written here byte by byte as the image formats define them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SimHost.h"
#include "mtk_fixture.h"

namespace wcttest {

using mtktest::Bytes;
using mtktest::Put32;

constexpr std::uint32_t kWct = 178;   // "MTK WCT/SE2/CS5 Style"
constexpr std::uint32_t kV306 = 185;  // "MTK WCT/SE2/CS5 Style V306"
constexpr std::uint32_t kUnused = 0xFFFFFFFF;
constexpr std::uint32_t kFdm4 = 0x400, kFdm5 = 0x500;

// Attribute bits.
constexpr std::uint32_t kTable = 1, kResb = 2, kFs = 4, kFirst = 8, kU = 16, kFrom1 = 32, kRotate = 64, kB = 128;

struct Part {
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t attribute = 0;
    std::uint32_t max_blks = 0;
};

struct Settings {
    std::uint32_t fmd = kFdm4;
    std::uint32_t ecc = 1;
    std::uint32_t feature = 2;
    std::uint32_t map_table_offset = 0;
    std::uint32_t ex_block = 0, ex_addr = 0;  // mode 1
    std::uint32_t fs_start = kUnused, fs_physical = 0, fs_blocks = 0;  // other modes
    std::vector<Part> parts;
};

// Every key the scheme reads for these settings ("Max Partitions" the
// number of rows; partitions counted from 0).
inline void Apply(sim::SimHost& host, const Settings& s)
{
    host.SetValue("FMD Version", s.fmd);
    host.SetValue("ECC Version", s.ecc);
    host.SetValue("Feature set", s.feature);
    host.SetValue("Map Table Offset", s.map_table_offset);
    if ((s.feature & 3) == 1) {
        host.SetValue("Ex-Header Block", s.ex_block);
        host.SetValue("Ex-Header Addr", s.ex_addr);
    } else {
        host.SetValue("FielSystem Start Block", s.fs_start);
        host.SetValue("FielSystem Start Physical Block", s.fs_physical);
        host.SetValue("FileSystem Physical number of Blocks", s.fs_blocks);
    }
    host.SetValue("Max Partitions", static_cast<std::uint32_t>(s.parts.size()));
    for (std::size_t p = 0; p < s.parts.size(); ++p) {
        const std::string key = "MTK Partition " + std::to_string(p);
        host.SetValue(key + " Start", s.parts[p].start);
        host.SetValue(key + " Size", s.parts[p].size);
        host.SetValue(key + " Attribute", s.parts[p].attribute);
        host.SetValue(key + " Max Blks", s.parts[p].max_blks);
    }
}

// An image geometry: pages of `page_bytes` (main `main_bytes`, spare the
// rest), `pages` a block.
struct Geometry {
    std::uint32_t pages = 1;
    std::uint32_t main_bytes = 2048;
    std::uint32_t page_bytes = 2112;
    std::uint32_t BlockBytes() const { return pages * page_bytes; }
    // The image offset of main-data byte `main` (the spares of the pages in front skipped).
    std::uint64_t ImageOffset(std::uint64_t main) const
    {
        return main / main_bytes * page_bytes + main % main_bytes;
    }
};

// A 32-bit little-endian value at image offset `at`, the image grown to hold it.
inline void PutAt(Bytes& image, std::uint64_t at, std::uint32_t value)
{
    if (image.size() < at + 4) image.resize(static_cast<std::size_t>(at + 4), 0);
    Put32(image.data() + at, value);
}

// FDM 4.x map table at raw offset `at`: L, then the L placement values.
inline void PutMapTable(Bytes& image, std::uint64_t at, const std::vector<std::uint32_t>& values)
{
    PutAt(image, at, static_cast<std::uint32_t>(values.size()));
    for (std::size_t j = 0; j < values.size(); ++j) PutAt(image, at + 4 + 4 * j, values[j]);
}

// FDM 5.0 block list: entry n at main-data offset `main` + 4 + 4n.
inline void PutBlockList(Bytes& image, const Geometry& g, std::uint64_t main, const std::vector<std::uint32_t>& list)
{
    for (std::size_t n = 0; n < list.size(); ++n) PutAt(image, g.ImageOffset(main + 4 + 4 * n), list[n]);
}

// An FDM 5.0 region header at its first block: lead blocks, GroupNum,
// PhysicalBlkNum (= the entries), DataBlknum, RvdBlkStartAddr, the mapping
// table's bytes; then the entries {block, group}.
struct Region {
    std::uint32_t lead, groups, data, reserve, table_bytes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::uint32_t Blocks() const { return lead + data + 1; }
};
inline void PutRegion(Bytes& image, const Geometry& g, std::uint32_t first_block, const Region& r)
{
    const std::uint64_t at = std::uint64_t(first_block) * g.BlockBytes();
    const std::uint32_t words[12] = {r.lead, r.groups, static_cast<std::uint32_t>(r.entries.size()), r.data, 0,
                                     r.reserve, 0, r.table_bytes, 0, 0, 0, 0};
    for (unsigned k = 0; k < 12; ++k) PutAt(image, at + 4 * k, words[k]);
    for (std::size_t e = 0; e < r.entries.size(); ++e)
        PutAt(image, at + 48 + 4 * e, r.entries[e].first << 8 | r.entries[e].second);
}

// The image's bytes of a 16-bit device: every 16-bit word byte-swapped.
inline Bytes Swapped(Bytes image)
{
    for (std::size_t k = 0; k + 1 < image.size(); k += 2) std::swap(image[k], image[k + 1]);
    return image;
}

// A whole page with its spare recomputed in the WCT form: layout 2 for ECC
// version 2, else layout 1 (no value stored under FDM 5.0).
inline Bytes WithWctSpare(Bytes page, std::uint32_t main_bytes, std::uint32_t ecc, std::uint32_t fmd, bool flag,
                          std::uint32_t value)
{
    const Bytes spare(page.begin() + main_bytes, page.end());
    const bool large = main_bytes == 2048;
    const Bytes out = ecc == 2 ? mtktest::Layout2(page.data(), spare, large, mtktest::Form::kWct, flag)
                               : mtktest::Layout1(page.data(), spare, large, mtktest::Form::kWct, flag, value,
                                                  fmd == kFdm5);
    std::copy(out.begin(), out.end(), page.begin() + main_bytes);
    return page;
}

// The sum modulo 2^32 of the 67 little-endian words at bytes 0..267, at 268.
inline void PutRecordsChecksum(std::uint8_t* page)
{
    std::uint32_t sum = 0;
    for (unsigned w = 0; w < 67; ++w)
        for (unsigned b = 0; b < 4; ++b) sum += std::uint32_t(page[4 * w + b]) << (8 * b);
    Put32(page + 268, sum);
}

}  // namespace wcttest
