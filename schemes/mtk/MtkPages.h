// The pages the MTK schemes build per socket to tell the target where its
// blocks lie.  Each writer patches a page buffer that already holds the
// image's page; bytes it does not name keep the image's bytes.  Numbers are
// little-endian, written byte by byte.  The spare is the caller's
// (MtkSpare.h), after the patch.
#pragma once

#include <cstdint>

#include "MtkLayout.h"

namespace mtk {

// Markers of the partition lists.
extern const char kMarkerBlockTable[4];  // "ENFB": the partition carries a block table
extern const char kMarkerReserved[4];    // "RESB": a reserved partition

// The per-socket copy of an image page (`bytes`: main and spare).
void BeginSocketPage(std::uint8_t* buffer, const std::uint8_t* image_page, std::uint32_t bytes);

// Boot block table: in each of the eight 64-byte records of the first 512
// bytes, bytes 50..61 take six 16-bit entries r = 1..6, the low 16 bits of
// map[base + r] while base + r < limit, else 0.
void WriteBootBlockTable(std::uint8_t* page, const MapView& map, std::uint32_t base, std::uint32_t limit);

// One entry of a partition list: the partition's first physical block (0
// for none) and its marker (null: the image's four bytes stay); with
// `keep_image`, the whole slot stays as the image has it.
struct ListEntry {
    std::uint32_t block;
    const char* marker;
    bool keep_image = false;
};
constexpr unsigned kListEntries = 10;

// Partition list: entry k at bytes 8 + 16k .. 11 + 16k, its marker at the
// next four bytes (the eight bytes between entries keep the image's); the
// count at byte 160, `count_bytes` (2 or 4) wide.
void WritePartitionList(std::uint8_t* page, const ListEntry (&entries)[kListEntries], std::uint32_t count,
                        unsigned count_bytes);

// A code partition's block table on one page: entries `first` .. of the
// blocks Start + 1 + e, `per_page` a page, 32 bits each from byte 0;
// Size - first of them on the page that holds the last (none when first =
// Size).  False, nothing written, when first lies beyond Size.
bool WriteBlockTable(std::uint8_t* page, const MapView& map, std::uint32_t start, std::uint32_t size,
                     std::uint32_t first, std::uint32_t per_page);

// Super block, page 0: the 31 characters "MTK_FOTA_SUPER_BLOCK_HEADER_V01"
// from byte 0, no terminator.
void WriteSuperBlockHeader(std::uint8_t* page);

// A partition record of the super block: physical first block, physical
// last block, last block of the reserve; all 0 for a record of no partition.
struct PartitionRecord {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t reserved_last;
};
constexpr unsigned kRecords = 14;

// Super block, page 1: the count at bytes 4..7; records 0..9 at 8 + 12k,
// `insert` at 128..143, records 10..13 at 144 + 12(k - 10); bytes 192..267
// 0; bytes 268..271 the sum modulo 2^32 of the 67 32-bit words at 0..267
// (bytes 0..3 are the image's).
void WritePartitionRecords(std::uint8_t* page, std::uint32_t count, const PartitionRecord (&records)[kRecords],
                           const std::uint8_t (&insert)[16]);

// A region's pattern page: `value` at bytes 64..67 and 320..323.
void WritePatternCount(std::uint8_t* page, std::uint32_t value);

}  // namespace mtk
