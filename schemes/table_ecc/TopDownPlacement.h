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
