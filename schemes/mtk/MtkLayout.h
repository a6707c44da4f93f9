// Pieces every MTK image-format scheme builds its per-socket block maps
// from: the partition keys, the code area (skip map and the layout with
// reserved sizes), the file system in regions of 256 blocks with a pattern
// block each, the placement table of the image, and the power-up limits.
//
// Maps hold one 32-bit physical block per logical (image) block, m_dev_blocks
// entries a socket; kUnmapped = no place on that socket.  "Bad" means listed
// for the socket (the engine reports bad blocks in ascending order, so the
// lists are ascending).  Places are computed in 64 bits and never wrap; a
// place at or beyond the device is stored as kUnmapped.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace mtk {

constexpr std::uint32_t kUnused = 0xFFFFFFFF;    // a partition Start of this value: not used
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;  // a map entry with no physical block
constexpr std::uint32_t kRegionBlocks = 256;     // file-system region
constexpr std::uint32_t kRegionUsable = 244;     // blocks of a region the target uses
constexpr std::uint32_t kPatternBias = 12;       // a pattern page holds the region's bad blocks plus this

// "MTK Partition N <kind>", N = 0..16; static storage.
enum KeyKind {
    kStartKey,
    kSizeKey,
    kCodeFlagKey,
    kMFlagKey,
    kMRFlagKey,
    kMaxBlocksKey,   // "Max blocks"
    kAttributeKey,
    kMaxBlksKey,     // "Max Blks"
    kKeyKinds
};
const char* PartitionKey(KeyKind kind, unsigned number);

// A socket's listed bad blocks.
class BadList {
public:
    BadList(const BadBlockMgr& mgr, unsigned socket) : m_mgr(mgr), m_socket(socket) {}
    // Listed blocks b with first <= b <= last.
    std::uint32_t CountIn(std::uint64_t first, std::uint64_t last) const;
    // The n-th good block at or after `first` (n = 0: the first good one),
    // by the skip rule; at least 2^32 - 1 once it runs past 32 bits.
    std::uint64_t GoodBlockFrom(std::uint64_t first, std::uint64_t n) const;

private:
    const BadBlockMgr& m_mgr;
    unsigned m_socket;
};

// A map's entries, kUnmapped for an index at or past its end.
struct MapView {
    const std::uint32_t* entries;
    std::uint32_t size;
    std::uint32_t At(std::uint64_t index) const { return index < size ? entries[index] : kUnmapped; }
};

// Logical blocks [first, end) onto the good blocks of the device from skip
// position `position` on: block a lands on good block position + a - first
// (counted from block 0).  The place of block end - 1 (0 for none), which is
// the highest, even when it lies past the device.
std::uint64_t MapBySkipping(const BadList& bad, std::uint32_t* map, std::uint32_t dev_blocks, std::uint32_t first,
                            std::uint32_t end, std::uint32_t position);

// Code partitions by index: first image block, blocks, reserved size (0 = none).
struct CodePartitions {
    const std::uint32_t* start;
    const std::uint32_t* size;
    const std::uint32_t* reserved;
};

// What a code-area mapping gave on one socket.
struct CodeArea {
    std::uint64_t highest = 0;     // highest place of a programmed code block
    bool within_reserves = true;   // no partition passed its reserved size
};

// Partitions s .. e - 1 (s >= 1) one after another with their reserved
// sizes, behind partition s - 1 as the map holds it: partition n starts at
// map[Start(n-1)] + reserved(n-1), or right behind the place of partition
// n - 1's last block when it has no reserve; its blocks take consecutive good
// blocks from there.  A partition s - 1 .. e - 1 whose last block lies at or
// beyond its start plus its reserve clears within_reserves and ends the
// layout; `area.highest` grows to the highest place given.
void LayOutWithReserves(const BadList& bad, std::uint32_t* map, std::uint32_t dev_blocks, const CodePartitions& parts,
                        unsigned s, unsigned e, CodeArea& area);

// The file system of an image: L logical blocks, then one pattern block per
// region, in the map from `logical_first` on; R regions of 256 device blocks
// from `physical_first` on; the placement value of each logical block (each
// below 244 R, as ReadPlacementTable checks).
struct FileSystemPlan {
    std::uint32_t logical_first;
    std::uint32_t physical_first;
    std::uint32_t logical_blocks;  // L
    std::uint32_t regions;         // R
    const std::uint32_t* placement;
};

// Bytes of the scratch PlaceFileSystem needs: one bit per region block.
inline std::uint32_t PlacedScratchBytes(std::uint32_t regions) { return (regions * kRegionBlocks + 7) / 8; }

// One socket's file system: counts each region's bad blocks into
// bad_in_region[0 .. R-1]; each logical block goes to the region its
// placement value names (the first region whose accumulated capacity, 244
// less the region's bad blocks, exceeds the value) on the u-th good block of
// the region, u counting from 1 while the table stays in or returns to a
// region and from 1 again when it moves on; the region's first good block is
// its pattern block, given to every region the table reaches or passes and,
// behind the last block, to the rest (region 0 gets none when the first
// block lies in a later region).  False, with the mapping ended, when a
// value lies at or beyond the socket's capacity, or a block would leave its
// region or the device, or land on a block already placed.
bool PlaceFileSystem(const BadList& bad, std::uint32_t dev_blocks, const FileSystemPlan& fs, unsigned socket,
                     std::uint32_t* map, std::uint32_t* bad_in_region, std::uint8_t* placed);

// `bytes` image bytes from image byte `offset` into `buffer`; false when
// the image ends first.
bool ReadImage(BadBlockMgr& mgr, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t bytes);

// The image's placement table: `count` 32-bit little-endian values from
// image byte `offset` (with `swap_pairs`, the image's 16-bit words are
// byte-swapped first: a 16-bit device's image), into a run-time heap array
// (delete[]; null for count 0).  553 "Image Error: <table> table exceeds
// image size." when the image ends first, "Image Error: <table> table entry
// %d exceeds FS size." for a value at or beyond `limit`, "Allocation of
// <table> Table Failed." when the heap has none; <table> is "Placement" (or
// the scheme's name of it).
std::uint32_t* ReadPlacementTable(BadBlockMgr& mgr, std::uint64_t offset, std::uint32_t count, std::uint32_t limit,
                                  const char* file, const char* table = "Placement", bool swap_pairs = false);

// The power-up limits on every socket: more listed bad blocks than
// m_blk_bad_max; with a file system, more listed in [fs_first, fs_last]
// (both included) than `allowed`.  Each fails its socket with its event-log
// line; 1 when a report left no active socket.
int CheckBadBlockLimits(BadBlockMgr& mgr, bool has_fs, std::uint32_t fs_first, std::uint32_t fs_last,
                        std::uint32_t allowed);

// True while the socket takes part in the job.
bool SocketActive(unsigned socket);
// Posts `text` and reports the socket failed (DEV_OP_READ, address 0, data
// 0); 1 when no active socket is left.
int FailSocket(BadBlockMgr& mgr, unsigned socket, const char* text);

}  // namespace mtk
