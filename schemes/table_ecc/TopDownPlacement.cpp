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
    std::int64_t cursor = top;  // next candidate; below `bottom` once the good blocks ran out
    for (std::uint32_t k = 0; k < count; ++k) {
        while (cursor >= bottom && Listed(mgr, socket, static_cast<std::uint32_t>(cursor))) --cursor;
        map[logical_top - k] = cursor >= bottom ? static_cast<std::uint32_t>(cursor--) : kNoPlace;
    }
}

}  // namespace table_ecc
