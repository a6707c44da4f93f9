#include "MtkLayout.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LM_Phapi.h"
#include "LittleEndian.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace mtk {

namespace {

constexpr unsigned kKeyNumbers = 17;  // N = 0..16

struct KeyTexts {
    char text[kKeyKinds][kKeyNumbers][40];
    KeyTexts()
    {
        const char* kind[kKeyKinds] = {"Start",      "Size",      "CodeFlag", "MFlag",
                                       "MRFlag",     "Max blocks", "Attribute", "Max Blks"};
        for (unsigned k = 0; k < kKeyKinds; ++k)
            for (unsigned n = 0; n < kKeyNumbers; ++n)
                std::snprintf(text[k][n], sizeof text[k][n], "MTK Partition %u %s", n, kind[k]);
    }
};

}  // namespace

const char* PartitionKey(KeyKind kind, unsigned number)
{
    static const KeyTexts texts;
    if (kind >= kKeyKinds || number >= kKeyNumbers) return nullptr;
    return texts.text[kind][number];
}

std::uint32_t BadList::CountIn(std::uint64_t first, std::uint64_t last) const
{
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < m_mgr.m_blk_bad_listed[m_socket]; ++k) {
        const std::uint32_t b = m_mgr.m_blk_bad_list[m_socket][k].block;
        if (b >= first && b <= last) ++n;
    }
    return n;
}

std::uint64_t BadList::GoodBlockFrom(std::uint64_t first, std::uint64_t n) const
{
    const std::uint64_t candidate = first + n;
    if (candidate >= 0xFFFFFFFFu) return candidate;
    return m_mgr.SkipTranslate(m_socket, static_cast<std::uint32_t>(candidate), static_cast<std::uint32_t>(first));
}

std::uint64_t MapBySkipping(const BadList& bad, std::uint32_t* map, std::uint32_t dev_blocks, std::uint32_t first,
                            std::uint32_t end, std::uint32_t position)
{
    std::uint64_t place = 0;
    for (std::uint32_t a = first; a < end && a < dev_blocks; ++a) {
        place = bad.GoodBlockFrom(0, std::uint64_t(position) + (a - first));
        map[a] = place < dev_blocks ? static_cast<std::uint32_t>(place) : kUnmapped;
    }
    return place;
}

void LayOutWithReserves(const BadList& bad, std::uint32_t* map, std::uint32_t dev_blocks, const CodePartitions& parts,
                        unsigned s, unsigned e, CodeArea& area)
{
    const MapView view{map, dev_blocks};
    // False when partition k's blocks do not stay inside its reserve.
    auto within_reserve = [&](unsigned k) {
        if (parts.reserved[k] == 0 || parts.size[k] == 0) return true;
        const std::uint32_t first = view.At(parts.start[k]);
        const std::uint32_t last = view.At(std::uint64_t(parts.start[k]) + parts.size[k] - 1);
        return first != kUnmapped && last != kUnmapped && last < std::uint64_t(first) + parts.reserved[k];
    };
    for (unsigned n = s; n < e; ++n) {
        const unsigned prev = n - 1;
        if (!within_reserve(prev)) {
            area.within_reserves = false;
            return;
        }
        const std::uint32_t base = parts.reserved[prev] == 0
                                       ? view.At(std::uint64_t(parts.start[prev]) + parts.size[prev] - 1)
                                       : view.At(parts.start[prev]);
        if (base == kUnmapped) {
            // The partition before ran past the device.
            if (area.highest < dev_blocks) area.highest = dev_blocks;
            return;
        }
        const std::uint64_t from = std::uint64_t(base) + (parts.reserved[prev] == 0 ? 1 : parts.reserved[prev]);
        for (std::uint32_t k = 0; k < parts.size[n]; ++k) {
            const std::uint64_t logical = std::uint64_t(parts.start[n]) + k;
            if (logical >= dev_blocks) break;
            const std::uint64_t place = bad.GoodBlockFrom(from, k);
            map[logical] = place < dev_blocks ? static_cast<std::uint32_t>(place) : kUnmapped;
            if (place > area.highest) area.highest = place;
        }
    }
    if (s < e && !within_reserve(e - 1)) area.within_reserves = false;
}

bool PlaceFileSystem(const BadList& bad, std::uint32_t dev_blocks, const FileSystemPlan& fs, unsigned socket,
                     std::uint32_t* map, std::uint32_t* bad_in_region, std::uint8_t* placed)
{
    const std::uint32_t regions = fs.regions, logical_blocks = fs.logical_blocks;
    if (std::uint64_t(fs.logical_first) + logical_blocks + regions > dev_blocks) return false;
    if (regions == 0) return logical_blocks == 0;
    auto region_start = [&](std::uint32_t k) {
        return std::uint64_t(fs.physical_first) + std::uint64_t(kRegionBlocks) * k;
    };

    for (std::uint32_t k = 0; k < regions; ++k) {
        bad_in_region[k] = bad.CountIn(region_start(k), region_start(k) + kRegionBlocks - 1);
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", static_cast<int>(socket), static_cast<int>(k),
                  static_cast<int>(bad_in_region[k]));
    }
    // The region a placement value falls into: the first whose accumulated
    // capacity exceeds it; `regions` when none does.
    auto region_of = [&](std::uint32_t value) {
        std::uint64_t capacity = 0;
        for (std::uint32_t k = 0; k < regions; ++k) {
            if (bad_in_region[k] < kRegionUsable) capacity += kRegionUsable - bad_in_region[k];
            if (capacity > value) return k;
        }
        return regions;
    };
    // The u-th good block of region k, or kNoPlace outside the region or the device.
    constexpr std::uint64_t kNoPlace = ~std::uint64_t{0};
    auto good_in_region = [&](std::uint32_t k, std::uint32_t u) -> std::uint64_t {
        const std::uint64_t place = bad.GoodBlockFrom(region_start(k), u);
        return place < region_start(k) + kRegionBlocks && place < dev_blocks ? place : kNoPlace;
    };
    auto give_pattern = [&](std::uint32_t k) {
        const std::uint64_t place = good_in_region(k, 0);
        if (place == kNoPlace) return false;
        const std::uint32_t index = fs.logical_first + logical_blocks + k;
        map[index] = static_cast<std::uint32_t>(place);
        dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(index), static_cast<int>(place));
        return true;
    };

    std::memset(placed, 0, PlacedScratchBytes(regions));
    std::uint32_t current = 0, used = 0;
    for (std::uint32_t j = 0; j < logical_blocks; ++j) {
        const std::uint32_t t = region_of(fs.placement[j]);
        if (t >= regions) return false;
        if (t > current) {
            used = 0;
            for (std::uint32_t k = current + 1; k <= t; ++k)
                if (!give_pattern(k)) return false;
        } else if (used == 0 && !give_pattern(t)) {
            return false;
        }
        current = t;
        ++used;
        const std::uint64_t place = good_in_region(t, used);
        if (place == kNoPlace) return false;
        const std::uint64_t bit = place - region_start(0);
        if (placed[bit / 8] & (1u << (bit % 8))) return false;
        placed[bit / 8] = static_cast<std::uint8_t>(placed[bit / 8] | (1u << (bit % 8)));
        map[fs.logical_first + j] = static_cast<std::uint32_t>(place);
    }
    for (std::uint32_t k = current + 1; k < regions; ++k)
        if (!give_pattern(k)) return false;
    return true;
}

bool ReadImage(BadBlockMgr& mgr, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t bytes)
{
    if (bytes == 0) return true;
    ImagePageInfo destination{};
    destination.beg_data_p = buffer;
    return mgr.m_flashapi_p->ImageBufGet(offset, &destination, bytes) >= bytes;
}

std::uint32_t* ReadPlacementTable(BadBlockMgr& mgr, std::uint64_t offset, std::uint32_t count, std::uint32_t limit,
                                  const char* file, const char* table, bool swap_pairs)
{
    if (count == 0) return nullptr;
    FlashProgAPI* api = mgr.m_flashapi_p;
    char msg[80];
    std::snprintf(msg, sizeof msg, "Image Error: %s table exceeds image size.", table);
    if (count > 0x3FFFFFFFu) api->ExceptionThrow(553, __LINE__, file, msg);
    const std::uint32_t bytes = 4 * count;
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[bytes]);
    std::unique_ptr<std::uint32_t[]> values(new (std::nothrow) std::uint32_t[count]);
    if (!raw || !values) {
        std::snprintf(msg, sizeof msg, "Allocation of %s Table Failed.", table);
        api->ExceptionThrow(553, __LINE__, file, msg);
    }
    if (!ReadImage(mgr, offset, raw.get(), bytes)) api->ExceptionThrow(553, __LINE__, file, msg);
    if (swap_pairs) SwapBuff(raw.get(), bytes);
    for (std::uint32_t j = 0; j < count; ++j) {
        values[j] = Load32LE(raw.get() + 4 * j);
        if (values[j] >= limit) {
            std::snprintf(msg, sizeof msg, "Image Error: %s table entry %d exceeds FS size.", table,
                          static_cast<int>(j));
            api->ExceptionThrow(553, __LINE__, file, msg);
        }
    }
    return values.release();
}

bool SocketActive(unsigned socket)
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    return (LM_Phapi::ActiveDUTMaskGet() >> socket) & 1u;
}

int FailSocket(BadBlockMgr& mgr, unsigned socket, const char* text)
{
    mgr.m_flashapi_p->EvtLogPost(text);
    return mgr.m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << socket), 0,
                                              0) == 0
               ? 1
               : 0;
}

int CheckBadBlockLimits(BadBlockMgr& mgr, bool has_fs, std::uint32_t fs_first, std::uint32_t fs_last,
                        std::uint32_t allowed)
{
    int answer = 0;
    for (unsigned i = 0; i < 4; ++i) {
        if (!SocketActive(i)) continue;  // one report per socket: a failed one has had its own
        const int number = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
        char text[100];
        const std::uint32_t listed = mgr.m_blk_bad_listed[i];
        if (listed > mgr.m_blk_bad_max) {
            std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(listed), number, static_cast<int>(mgr.m_blk_bad_max));
        } else if (has_fs) {
            const std::uint32_t in_fs = BadList(mgr, i).CountIn(fs_first, fs_last);
            if (in_fs <= allowed) continue;
            std::snprintf(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(in_fs), number, static_cast<int>(allowed));
        } else {
            continue;
        }
        answer |= FailSocket(mgr, i, text);
    }
    return answer;
}

}  // namespace mtk
