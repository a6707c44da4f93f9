// MTK image-format schemes under test: their partition settings as rows,
// images that carry a placement table, and the pages and places they
// should produce, worked out here from the layouts' definitions (the codes
// from reference_codes.h, never from the system's own routines).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SimHost.h"
#include "reference_codes.h"

namespace mtktest {

using Bytes = std::vector<std::uint8_t>;
using BadSet = std::set<std::uint32_t>;

constexpr std::uint32_t kUnused = 0xFFFFFFFF;
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
constexpr std::uint32_t kFileTrans = 99;  // "MTK File Trans format"
constexpr std::uint32_t kFdm45 = 157;     // "MTK NAND FDM 4.5"

// One partition row: "MTK Partition N Start/Size/CodeFlag", then MFlag (99)
// or MRFlag and "Max blocks" (157).  For the file system the count of
// logical blocks is `flag` for 99 and `max_blocks` for 157.
struct Part {
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t code_flag;
    std::uint32_t flag = 0;
    std::uint32_t max_blocks = 0;
};

// Partitions 1..16 (rows past the list: unused code partitions).
inline void SetPartitions(sim::SimHost& host, std::uint32_t id, const std::vector<Part>& parts)
{
    for (unsigned n = 1; n <= 16; ++n) {
        const Part p = n <= parts.size() ? parts[n - 1] : Part{kUnused, 0, 1, 0, 0};
        const std::string key = "MTK Partition " + std::to_string(n);
        host.SetValue(key + " Start", p.start);
        host.SetValue(key + " Size", p.size);
        host.SetValue(key + " CodeFlag", p.code_flag);
        if (id == kFileTrans) {
            host.SetValue(key + " MFlag", p.flag);
        } else {
            host.SetValue(key + " MRFlag", p.flag);
            host.SetValue(key + " Max blocks", p.max_blocks);
        }
    }
}

// An image of `table_block` blocks of `block_bytes` zeros, followed by the
// placement table: one 32-bit little-endian value per file-system block.
inline Bytes PlacementImage(std::uint32_t block_bytes, std::uint32_t table_block,
                            const std::vector<std::uint32_t>& values)
{
    Bytes image(static_cast<std::size_t>(block_bytes) * table_block + 4 * values.size(), 0);
    std::uint8_t* at = image.data() + static_cast<std::size_t>(block_bytes) * table_block;
    for (std::uint32_t v : values)
        for (int k = 0; k < 4; ++k) *at++ = static_cast<std::uint8_t>(v >> (8 * k));
    return image;
}

inline void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
inline void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// ---------------------------------------------------------------- spares

// Where a layout puts its codes, as the spare-area table gives them.
enum class Form { kFileTrans, kWct };

// Layout 1 over `main` on a copy of `spare`: 4-byte sector codes, then the
// value or the sum of all half-words but the last in the last two bytes.
inline Bytes Layout1(const std::uint8_t* main, Bytes spare, bool large, Form form, bool with_value,
                     std::uint32_t value, bool fmd_500 = false)
{
    std::vector<std::pair<unsigned, unsigned>> codes;  // sector, spare offset
    int value_at = -1;
    if (large && !with_value) {
        codes = {{0, 44}, {1, 48}, {2, 52}, {3, 56}};
    } else if (large) {
        codes = {{0, 8}, {1, 24}};
        if (form == Form::kWct) codes.insert(codes.end(), {{2, 40}, {3, 56}});
        value_at = 4;
    } else if (!with_value) {
        codes = {{0, 8}};
    } else {
        codes = {{0, 0}};
        value_at = 12;
    }
    for (const auto& c : codes) {
        const Bytes code = reference::MtkSectorCode(main + 512 * c.first);
        std::copy(code.begin(), code.end(), spare.begin() + c.second);
    }
    if (with_value && value_at >= 0 && !(form == Form::kWct && fmd_500)) Put32(spare.data() + value_at, value);
    if (!with_value) {
        std::uint32_t sum = 0;
        for (std::size_t j = 0; j + 1 < spare.size() / 2; ++j) sum += spare[2 * j] | (spare[2 * j + 1] << 8);
        Put16(spare.data() + spare.size() - 2, sum);
    }
    return spare;
}

// Layout 2: per 512-byte sector a 16-byte group, the codes of its halves at
// 8 and 11, with the spare code that of group bytes 0..7 at 14.
inline Bytes Layout2(const std::uint8_t* main, Bytes spare, bool large, Form form, bool with_spare_ecc)
{
    const unsigned groups = !large ? 1 : (form == Form::kFileTrans && with_spare_ecc ? 2 : 4);
    for (unsigned g = 0; g < groups; ++g) {
        for (unsigned half = 0; half < 2; ++half) {
            const Bytes code = reference::MtkHalfCode(main + 512 * g + 256 * half);
            std::copy(code.begin(), code.end(), spare.begin() + 16 * g + 8 + 3 * half);
        }
        if (with_spare_ecc) {
            const Bytes code = reference::MtkSpareCode(spare.data() + 16 * g);
            std::copy(code.begin(), code.end(), spare.begin() + 16 * g + 14);
        }
    }
    return spare;
}

// A whole page (main then spare) with its spare recomputed in the File
// Trans form: layout 2 for version 2, else layout 1.
inline Bytes WithFileTransSpare(Bytes page, std::uint32_t main_bytes, std::uint32_t version, bool flag,
                                std::uint32_t value)
{
    const Bytes spare(page.begin() + main_bytes, page.end());
    const bool large = main_bytes == 2048;
    const Bytes out = version == 2 ? Layout2(page.data(), spare, large, Form::kFileTrans, flag)
                                   : Layout1(page.data(), spare, large, Form::kFileTrans, flag, value);
    std::copy(out.begin(), out.end(), page.begin() + main_bytes);
    return page;
}

// ---------------------------------------------------------------- places

// The good blocks of [first, last] on a socket with these bad blocks.
inline std::vector<std::uint32_t> GoodBlocks(const BadSet& bad, std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> good;
    for (std::uint32_t b = first; b <= last; ++b)
        if (!bad.count(b)) good.push_back(b);
    return good;
}

// Where the file system lands on one socket, worked out region by region
// from the lists of good blocks: logical (map index) -> physical; none
// when the socket's blocks do not fit.
struct FileSystem {
    std::uint32_t logical_first, physical_first, logical_blocks, regions;
    std::vector<std::uint32_t> values;
};
inline std::optional<std::map<std::uint32_t, std::uint32_t>> ExpectedFileSystem(const BadSet& bad, const FileSystem& fs,
                                                                  std::uint32_t dev_blocks = 1024)
{
    std::vector<std::vector<std::uint32_t>> good(fs.regions);
    std::vector<std::uint32_t> capacity(fs.regions);  // accumulated
    std::uint32_t total = 0;
    for (std::uint32_t k = 0; k < fs.regions; ++k) {
        const std::uint32_t rs = fs.physical_first + 256 * k;
        good[k] = GoodBlocks(bad, rs, std::min(rs + 255, dev_blocks - 1));
        const std::uint32_t bad_in_region = 256 - static_cast<std::uint32_t>(good[k].size());
        total += bad_in_region < 244 ? 244 - bad_in_region : 0;
        capacity[k] = total;
    }
    std::map<std::uint32_t, std::uint32_t> placed;
    std::set<std::uint32_t> taken;
    auto pattern = [&](std::uint32_t k) {
        if (good[k].empty()) return false;
        placed[fs.logical_first + fs.logical_blocks + k] = good[k][0];
        return true;
    };
    std::uint32_t region = 0, count = 0;
    for (std::uint32_t j = 0; j < fs.logical_blocks; ++j) {
        std::uint32_t t = 0;
        while (t < fs.regions && capacity[t] <= fs.values[j]) ++t;
        if (t == fs.regions) return std::nullopt;
        if (t > region) {
            count = 0;
            for (std::uint32_t k = region + 1; k <= t; ++k)
                if (!pattern(k)) return std::nullopt;
        } else if (count == 0 && !pattern(t)) {
            return std::nullopt;
        }
        region = t;
        ++count;
        if (count >= good[t].size() || !taken.insert(good[t][count]).second) return std::nullopt;
        placed[fs.logical_first + j] = good[t][count];
    }
    for (std::uint32_t k = region + 1; k < fs.regions; ++k)
        if (!pattern(k)) return std::nullopt;
    return placed;
}

}  // namespace mtktest
