// Top-down placement: logical blocks laid onto a socket's highest good
// blocks, the highest logical block on the highest good block, each next
// lower one on the next good block below, so no block of them lands on a
// bad block.  "Good" is "not in the socket's bad-block list".
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace table_ecc {

constexpr std::uint32_t kNoPlace = 0xFFFFFFFF;

// For k = 0 .. count - 1: map[logical_top - k] = the (k + 1)-th good block
// of DUT `socket` counted down from `top`, never below `bottom`; kNoPlace
// for the logical blocks left over when the good blocks run out.  Requires
// logical_top + 1 >= count; map has room for logical_top + 1 entries.
void MapTopDown(const BadBlockMgr& mgr, unsigned socket, std::uint32_t* map, std::uint32_t logical_top,
                std::uint32_t count, std::uint32_t top, std::uint32_t bottom);

}  // namespace table_ecc

class BBMgr_Skip;
namespace partition {
struct Partitions;
}

namespace table_ecc {

// The maps of the skip schemes whose last `top_count` logical blocks sit at
// the device's top: every entry kNoPlace, then logical 0 .. skip_blocks - 1
// by the skip translation (BBMgr_Skip's, from block 0), then logical
// m_dev_blocks - 1 down to m_dev_blocks - top_count on each socket's highest
// good blocks.  Requires top_count <= m_dev_blocks.
void BuildSkipTopDownMaps(BBMgr_Skip& mgr, std::uint32_t* const maps[4], std::uint32_t skip_blocks,
                          std::uint32_t top_count);

}  // namespace table_ecc

namespace table_ecc {

// After BuildSkipTopDownMaps: every socket on which a logical block below
// the top ones that map 1 selects lands on one of the top blocks' device
// blocks is failed as the base fails one with too many bad blocks (unless
// the base checks failed it already).  True when a report left no active
// socket.
// With partitions, the socket is failed with the line of the partition that
// holds the block instead (partition::kShortOnDut).
bool FailTopDownCollisions(BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t top_count,
                           const partition::Partitions* partitions = nullptr);

// Logical m_dev_blocks - 1 down to m_dev_blocks - top_count on each
// socket's highest good blocks.
void PlaceTopDown(const BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t top_count);

}  // namespace table_ecc
