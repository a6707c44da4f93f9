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

// Checks the signature (40, no message, when it differs) and reads the
// entries; a used entry naming a block at or beyond m_dev_blocks raises 40
// naming the entry.
void ReadDpsBlock(BadBlockMgr& mgr, const std::uint8_t* region, std::uint32_t spare_step,
                  DpsEntry entries[kDpsEntries], const char* file);

// Writes each used entry's block as `map` places it on the socket.
void PatchDpsEntries(std::uint8_t* region, std::uint32_t spare_step, const DpsEntry entries[kDpsEntries],
                     const std::uint32_t* map);

}  // namespace table_ecc
