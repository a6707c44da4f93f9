// Pieces every partition scheme shares: the partition settings, their
// checks, the per-socket block maps and the selection of the blocks that
// carry no partition data.
//
// A partition is a range of device blocks [Start, End] (End inclusive)
// whose first Length blocks hold image data; the image is device-sized, so
// the data of a partition are image blocks Start .. Start + Length - 1.  On
// each socket the partition's logical blocks land, in order, on its good
// blocks; the blocks past the data absorb the partition's bad blocks.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace partition {

constexpr std::uint32_t kUnused = 0xFFFFFFFF;    // a Start of this value: partition not used
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;  // a map entry with no physical block

// Setting families.  QMP keys give blocks ("QMP Partition N Start" / " End" /
// " Length", N = 1..16, and " Attribute", a partition's flag word that some
// schemes read), and so do the IMP keys of the same form ("IMP Partition N
// Start" ...); SMP keys give page numbers ("SMP Partition N ...", N = 1..28,
// with "SMP Partition Number").
enum KeyFamily { kQmpKeys, kSmpKeys, kImpKeys };
enum KeyKind { kStartKey, kEndKey, kLengthKey, kAttributeKey };
constexpr unsigned kQmpKeyCount = 16;
constexpr unsigned kSmpKeyCount = 28;

// The key text of partition `number` (counted from 1); static storage.  Null
// for a number out of range and for an Attribute of the SMP or IMP keys (no such key).
const char* PartitionKey(KeyFamily family, KeyKind kind, unsigned number);

extern const char* const kSmpPartitionNumberKey;  // "SMP Partition Number"

// The event-log lines of a socket short of good blocks in a partition
// (partition index from 0, socket number): "... on SKT %d \n" (the QMP
// scheme) and "... on DUT%d \n" (most others).
extern const char* const kShortOnSkt;
extern const char* const kShortOnDut;

// A scheme's partition arrays, as the shared code sees them.
struct Partitions {
    std::uint32_t count;           // partitions described by the arrays
    std::uint32_t* start;          // first device block; kUnused = not used
    std::uint32_t* end;            // last device block, inclusive
    std::uint32_t* length;         // data blocks
    std::uint32_t* size;           // End - Start + 1
    std::uint32_t* bad_blocks;     // [socket * bad_stride + j]: listed bad blocks in [Start, End]
    std::uint32_t bad_stride;
    std::uint32_t* attribute = nullptr;  // "... Attribute" per partition; null: the scheme reads none
    // SMP keys only: nonzero when their values are main-area bytes, this many
    // a block (End the partition's last byte); 0: page numbers.
    std::uint32_t smp_bytes_per_block = 0;
    bool Used(std::uint32_t j) const { return start[j] != kUnused; }
};

// Reads Start, End and Length of partitions 1 .. p.count (all mandatory:
// 553 "Missing parameter: %s") and sets Size; with `p.attribute`, also each
// partition's Attribute (QMP only, mandatory too), the four keys of one
// partition in the order Start, End, Length, Attribute.  SMP values are page numbers:
// Start and End become blocks (quotients), Length the blocks that hold its
// pages (rounded up); in bytes (p.smp_bytes_per_block) the end block is
// (End + 1) / K - 1, and an End that gives none (below K - 1, or
// 0xFFFFFFFF) raises as one beyond the device.  An End at or beyond the device raises 553 "Partition
// End Address exceeds device size." at once; the block families (QMP, IMP)
// let an End of 0xFFFFFFFF through (an unused partition).
void ReadPartitions(BadBlockMgr& mgr, KeyFamily family, const Partitions& p, const char* file);

// A used partition j whose End lies at or beyond the device (a used QMP
// partition with End 0xFFFFFFFF) raises 553 "Partition End Address exceeds
// device size.".
void CheckPartitionEnd(BadBlockMgr& mgr, const Partitions& p, std::uint32_t j, const char* file);

// Refuses settings of used partitions that would index outside the device
// or the arrays: an End beyond the device (a used QMP partition with End
// 0xFFFFFFFF) with the End text above; with 553 "Invalid setting for
// "<key>"", a Start past its End and (unless `first_length_free`, for a
// scheme that sets the first partition's Length itself) a Length larger
// than its partition.
void CheckPartitionSizes(BadBlockMgr& mgr, KeyFamily family, const Partitions& p, bool first_length_free,
                         const char* file);

// Block families only: a used partition whose data would start before the
// previous partition's data end (a negative reserve: out of order,
// overlapping, or after an unused partition) raises 553 naming its Start key.
void CheckQmpOrder(BadBlockMgr& mgr, const Partitions& p, const char* file, KeyFamily family = kQmpKeys);

// How a QMP-style program selection ends its series.
struct QmpSelection {
    bool commit = true;       // BlockMapCommit after each partition index
    bool last_tail = true;    // a used last partition's blocks past its data to the device end leave it too
};

// QMP program selection: takes every image block that carries no partition
// data out of map 1, from the last partition down: the blocks before the
// first partition, each gap between a partition's data and the next
// partition, the device's tail after the last used partition's data;
// records each partition's reserve.
void DeselectQmpReserves(BadBlockMgr& mgr, const Partitions& p, std::uint32_t* reserve,
                         const QmpSelection& selection = QmpSelection());

// Bad blocks in a numbering of the scheme's own (an address window): per
// socket its listed bad blocks renumbered, ascending; the partitions are
// given, skipped and mapped in that numbering, and each map entry holds the
// device block `physical` gives for the logical place.
struct Renumbering {
    const std::uint32_t* lists[4];
    std::uint32_t counts[4];
    std::uint32_t (*physical)(const BadBlockMgr& mgr, std::uint32_t logical);
};

// The program selection of the schemes that program only the partitions'
// data: every device block leaves map 1, then blocks Start .. Start + Length
// - 1 of each used partition are selected (no commit).  553 "Partition Start
// Address is invalid value." for a Start negative as a signed value or
// beyond the device, "Partition Length is invalid value." for data past it.
void SelectPartitionDataOnly(BadBlockMgr& mgr, const Partitions& p, const char* file);

// A range of blocks mapped two at a time (both ends inclusive, an even
// number of blocks); it takes effect only in a partition that holds it whole.
struct PairedRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The socket maps, rebuilt at each power-up from the sockets' bad-block
// lists (ascending).  For each socket and used partition: counts the listed
// bad blocks in [Start, End]; when they exceed Size - Length, posts
// `short_fmt` (partition index from 0, socket number) and reports the socket
// failed (DEV_OP_READ, address 0, data 1; the answer is not used); then maps
// logical Start .. End onto the partition's good blocks.  A logical block
// whose place would lie past End stays kUnmapped.  With a paired range held
// by the partition, a data block pushed past End by skipped pairs fails the
// socket the same way.  With a renumbering, its lists stand for the
// sockets' bad-block lists and its `physical` fills the maps.  True when a
// failure report answered that no active socket is left.
bool MapBlocks(BadBlockMgr& mgr, const Partitions& p, std::uint32_t* const maps[4], const char* short_fmt,
               const char* file, const PairedRange* pairs = nullptr, const Renumbering* renumbering = nullptr);

// MapBlocks for one used partition j on one socket, onto a map that is not
// cleared first (a scheme that maps other partitions its own way).  The
// walk's k-th block is the entry of image block Start + image_offset + k
// (a header of whole blocks before the data); entries that would lie at or
// beyond m_dev_blocks are not kept.  True when a failure report answered
// that no active socket is left.
bool MapPartition(BadBlockMgr& mgr, const Partitions& p, std::uint32_t j, unsigned socket, std::uint32_t* map,
                  const char* short_fmt, const char* file, const PairedRange* pairs = nullptr,
                  std::uint32_t image_offset = 0, const Renumbering* renumbering = nullptr);

// A socket's map before its partitions are mapped: every entry kUnmapped,
// every partition's bad-block count 0.
void ClearSocket(BadBlockMgr& mgr, const Partitions& p, unsigned socket, std::uint32_t* map);

// Posts `text` to the event log and reports DUT `socket` failed for its bad
// blocks (DEV_OP_READ, only its bit, address 0, data 1); the host's answer:
// 0 when no active socket is left.
std::uint8_t FailSocket(BadBlockMgr& mgr, const char* text, unsigned socket);
// FailSocket with `short_fmt` filled in with the partition index j (from 0)
// and the socket number; the host's answer.
std::uint8_t ReportShortPartition(BadBlockMgr& mgr, const char* short_fmt, std::uint32_t j, unsigned socket);

// Host-heap maps of m_dev_blocks entries each, filled with kUnmapped; a null
// answer raises 553 with `no_memory`.  Existing maps are kept.
void AllocateMaps(BadBlockMgr& mgr, std::uint32_t* maps[4], const char* file,
                  const char* no_memory = "Allocation of Block Map Failed.");
void FreeMaps(BadBlockMgr& mgr, std::uint32_t* maps[4]);

// phys[i] = maps[i][logical]; 40 (no message) for a block beyond the maps.
void TranslateByMaps(BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t logical, std::uint32_t phys[4],
                     const char* file);

// The special mark table of the partition family: `entries` codes from the
// host heap, the mark at spare position 0 (and 5 on 512-byte pages), plus
// "Bad Block Marker Offset" while "Special BB Mark Valid" is nonzero, its
// byte lane by "Bad Block Mark Masks" on a 16-bit bus.
struct MarkTableOptions {
    bool fifth_alone_on_narrow_small_pages = false;  // 8-bit bus, 512-byte pages: position 5 only
    const char* width_text = nullptr;                // refused bus width; null: the builder's text
    const char* no_memory_text = nullptr;            // null host-heap answer; null: the builder's text
};
std::uint16_t* BuildMarkTable(BadBlockMgr& mgr, std::uint32_t entries, const char* file,
                              const MarkTableOptions& options = MarkTableOptions());

// The mark table of the NFC controller's schemes, `entries` codes from the
// run-time heap: spare bytes 0 and 53 on an 8-bit bus (dev_word_size 1),
// words 0 and 5 on a 16-bit bus, each followed by the end code; null when
// the heap has none.  The caller checks the bus width and delete[]s it.
std::uint16_t* NewNfcMarkTable(std::uint32_t dev_word_size, std::uint32_t entries);

// A special mark table that no setting changes: `entries` codes from the
// host heap, the mark at each of the `count` spare positions (at most 4).
std::uint16_t* BuildFixedMarkTable(BadBlockMgr& mgr, std::uint32_t entries, const std::uint32_t* positions,
                                   std::uint32_t count, const char* file);

// Raises 553 "Invalid setting for "<name>"".
[[noreturn]] void RaiseInvalidSetting(BadBlockMgr& mgr, const char* name, std::uint16_t line, const char* file);

}  // namespace partition
