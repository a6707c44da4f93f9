// The DPS block of the iMX boot ROM as the Skip_MX schemes patch it per
// socket: a signature word B1 B1 0D 40 at 0 and sixteen entries {tag, block}
// (little-endian 32-bit words) whose blocks are image blocks.  Entry e sits
// at q(e) = 96 + 48 e, past the first sector's data (512 bytes) moved on by
// the `spare_step` spare bytes that lie between.  A tag of 0xFF marks an
// unused entry.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace table_ecc {

constexpr unsigned kDpsEntries = 16;
constexpr std::uint32_t kDpsUnusedTag = 0xFF;

struct DpsEntry {
    std::uint32_t tag;
    std::uint32_t block;
};

std::uint32_t DpsEntryOffset(unsigned e, std::uint32_t spare_step);

// The host work space holding `regions` regions of `region_bytes`, region
// 0 filled with the first region_bytes of image block m_dev_blocks - 4
// (`block_bytes` the image's block stride).  545 "Work Space not large
// enough, check Database !!!" for a smaller work space, 553 "Image does not
// cover the DPS block" for an image (host parameter 18) too short, 552
// "ImageBufGet Failed" for a short delivery.
std::uint8_t* LoadDpsRegion(BadBlockMgr& mgr, std::uint32_t region_bytes, std::uint32_t regions,
                            std::uint32_t block_bytes, const char* file);

// Checks the signature and reads the entries.  A signature that differs
// raises 40 (no message), after posting `wrong_signature` (unless null) and
// its debug line; a used entry naming a block at or beyond m_dev_blocks
// raises 40 naming the entry.
void ReadDpsBlock(BadBlockMgr& mgr, const std::uint8_t* region, std::uint32_t spare_step,
                  DpsEntry entries[kDpsEntries], const char* file, const char* wrong_signature = nullptr);

// The socket's patches that every DPS copy gets: at 52 the socket's block of
// logical m_dev_blocks - m_blk_bad_max - 4 (the reserve's first), at 68 its
// listed bad blocks, and each used entry's block as `map` places it.
void PatchDpsCopy(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* region, std::uint32_t spare_step,
                  const DpsEntry entries[kDpsEntries], const std::uint32_t* map);

}  // namespace table_ecc
