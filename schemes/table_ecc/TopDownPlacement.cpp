/*
 * Fills per-socket maps from logical to device blocks: the low logical blocks follow the skip
 * translation, the top ones are dealt from the device's end downward over blocks not listed as
 * bad. BuildSkipTopDownMaps clears the maps, fills the low part and lets PlaceTopDown run
 * MapTopDown for each socket. FailTopDownCollisions reads the finished maps, so it has to come
 * after them, and reports the sockets on which the two parts meet.
 */
#include "TopDownPlacement.h"

namespace table_ecc {

namespace {

bool Listed(const BadBlockMgr& mgr, unsigned socket, std::uint32_t block)
{
    for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[socket]; ++e)
        if (mgr.m_blk_bad_list[socket][e].block == block) return true;
    return false;
}

}  // namespace

void MapTopDown(const BadBlockMgr& mgr, unsigned socket, std::uint32_t* map, std::uint32_t logical_top,
                std::uint32_t count, std::uint32_t top, std::uint32_t bottom)
{
    // Signed and 64 bits wide, so that stepping below block 0 gives -1 and ends the search instead
    // of wrapping to a huge block number.
    std::int64_t cursor = top;  // next candidate; below `bottom` once the good blocks ran out
    for (std::uint32_t k = 0; k < count; ++k) {
        while (cursor >= bottom && Listed(mgr, socket, static_cast<std::uint32_t>(cursor))) --cursor;
        // With top 9, bottom 0, block 8 listed and count 3, the entries from logical_top down
        // become 9, 7 and 6.
        map[logical_top - k] = cursor >= bottom ? static_cast<std::uint32_t>(cursor--) : kNoPlace;
    }
}

}  // namespace table_ecc

#include "BBMgr_Skip.h"

namespace table_ecc {

void BuildSkipTopDownMaps(BBMgr_Skip& mgr, std::uint32_t* const maps[4], std::uint32_t skip_blocks,
                          std::uint32_t top_count)
{
    const std::uint32_t d = mgr.m_dev_blocks;
    for (unsigned s = 0; s < 4; ++s)
        for (std::uint32_t l = 0; l < d; ++l) maps[s][l] = kNoPlace;
    for (std::uint32_t l = 0; l < skip_blocks; ++l) {
        std::uint32_t phys[4];
        // The qualified call bypasses a derived scheme's override, which may read the very maps
        // being filled here.
        mgr.BBMgr_Skip::BlockNumTranslate(l, phys, 0);
        for (unsigned s = 0; s < 4; ++s) maps[s][l] = phys[s];
    }
    PlaceTopDown(mgr, maps, top_count);
}

void PlaceTopDown(const BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t top_count)
{
    const std::uint32_t d = mgr.m_dev_blocks;
    for (unsigned s = 0; s < 4; ++s) MapTopDown(mgr, s, maps[s], d - 1, top_count, d - 1, 0);
}

}  // namespace table_ecc

#include "../partition/PartitionMaps.h"
#include "../skip/SkipRules.h"
#include "LM_Phapi.h"

namespace table_ecc {

bool FailTopDownCollisions(BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t top_count,
                           const partition::Partitions* partitions)
{
    const std::uint32_t d = mgr.m_dev_blocks;
    std::uint32_t collides[4] = {};
    std::uint32_t at[4] = {};
    for (unsigned s = 0; s < 4; ++s) {
        // Skipped blocks rise with the logical block and the top ones are the highest good blocks:
        // they meet when a selected skipped block reaches the lowest top one.
        std::uint32_t lowest_top = kNoPlace;
        // kNoPlace is the largest value, so unplaced top blocks never lower the minimum; with none
        // placed, no block can collide.
        for (std::uint32_t l = d - top_count; l < d; ++l)
            if (maps[s][l] < lowest_top) lowest_top = maps[s][l];
        for (std::uint32_t l = 0; l < d - top_count; ++l)
            if (maps[s][l] != kNoPlace && maps[s][l] >= lowest_top && mgr.m_flashapi_p->BlockMapGet(1, l)) {
                collides[s] = 1;
                at[s] = l;
                break;
            }
    }
    if (partitions) {
        if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
        bool none_left = false;
        for (unsigned s = 0; s < 4; ++s) {
            if (!collides[s] || !(LM_Phapi::ActiveDUTMaskGet() & (1u << s))) continue;
            for (std::uint32_t j = 0; j < partitions->count; ++j)
                if (partitions->Used(j) && partitions->start[j] <= at[s] && at[s] <= partitions->end[j]) {
                    if (partition::ReportShortPartition(mgr, partition::kShortOnDut, j, s) == 0) none_left = true;
                    break;
                }
        }
        return none_left;
    }
    int answer = 0;
    // Without partitions the base reports all colliding sockets in one call, and a nonzero answer
    // becomes the result.
    FailSocketsThatOverrun(mgr, collides, 1, &answer);
    return answer != 0;
}

}  // namespace table_ecc
