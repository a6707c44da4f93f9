// The settings and pieces of the multi bad-block-scheme partition schemes.
//
// Up to 16 partitions of whole blocks, the image laid out as the device:
// "ALG_MBBS: Partition %d Start" (first device block), "... Length" (data
// blocks) and "... Size" (blocks the partition spans), %d the partition's
// index from 0.  The partitions fall into consecutive groups, each handling
// bad blocks its own way; "ALG_MBBS: BBS %d partition" (%d = 0, 1) is the
// index of the last partition of group %d + 1.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"
#include "PartitionMaps.h"

namespace mbbs {

constexpr unsigned kPartitions = 16;

enum MbbsKeyKind { kStartKey, kLengthKey, kSizeKey };

// The key text of partition `index` (0 .. 15); static storage.
const char* PartitionKey(MbbsKeyKind kind, unsigned index);
// "ALG_MBBS: BBS <group> partition" (group 0 or 1); static storage.
const char* BoundKey(unsigned group);

// Reads partitions 0 .. p.count - 1 (at most 16) into the arrays of `p`.
// All three keys are optional: Length is read only when Start is found,
// Size only when Length is.  With all three: 553 "Partition size too small
// for data." for a Length above the Size; from index 1, 553 "Partition
// overlap." when the previous partition's Start + Size (32-bit) lies beyond
// this Start, which also refuses a partition in use after an unused one;
// 553 "Partition End Address exceeds device size." when Start + Size passes
// the device; End = Start + Size - 1 (Start - 1 for a partition of Size 0).
// Otherwise, and for a Start of 0xFFFFFFFF, the partition is unused: Start,
// End, Length and Size all 0xFFFFFFFF.  The partitions in use are thus the
// first ones, in increasing block order, inside the device.
void ReadPartitions(BadBlockMgr& mgr, const partition::Partitions& p, const char* file);

// bounds[j] = j, then the setting "ALG_MBBS: BBS j partition" when present,
// for j = 0 .. count - 1 (count 1 or 2).  553 "BBS Partition index error."
// for a bound of 16 or more, or a second bound not above the first.
void ReadBounds(BadBlockMgr& mgr, std::uint32_t* bounds, unsigned count, const char* file);

// The pair group, partitions first .. last: 553 "BBS 2 must be aligned to
// 2." for a used partition of odd Size that ends at the device's last block
// (its last pair would take a block past the device).
void CheckPairGroup(BadBlockMgr& mgr, const partition::Partitions& p, std::uint32_t first, std::uint32_t last,
                    const char* file);

// A socket's bad-block flags, one byte per device block: 1 for each block
// of its bad-block list, 0 for the others.
void FillFlags(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* flags);

// After the base PageDataGet: a socket whose map gives the block no place
// gets no data (DATA_MODE_PER_SKT, null pointer); the others keep the page.
// A block beyond the maps has no place on any socket.
void DropUnplacedSockets(const BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t block,
                         BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]);

}  // namespace mbbs
