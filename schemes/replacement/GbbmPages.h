// The special pages of the GBBM and XSR schemes, built per socket in page
// buffers of m_dwPageBytes = (m_page_size + m_spare_size) x m_dev_word_size
// bytes, main bytes first and the spare behind them.  A buffer is 0xFF
// before it is built: every byte not named here stays 0xFF.  Numbers are
// little-endian, written byte by byte; block numbers are device blocks.
//
//   PCB page            0..7 "ULOCKPCH" (unlocked) or "LOCKPCHD" (locked), 8..9 01 00,
//                       10..11 a block number (low 16 bits), 12..19 zero
//   block-map sector    0..3 FE FC 01 00, then per bad block of the map, in list order:
//                       block, replacement - RBA start (16 bits each); at most 127 entries
//   block-map page      1 or 4 such sectors at 512 x s, each with the header; entries fill
//                       sector 0 first
//   partition page      0..7 "XSRPARTI", 8..11 a version, 12..15 entry count n, then n entries
//                       of ID, attribute, first block, blocks (32 bits each): at most 31
//   EPIA page           0..3 "EPIAID", 4..7 "EPIASize", 8..511 the two 252-byte info texts
//
// Spare (at byte m_page_size x m_dev_word_size), by m_page_size and bus:
//   512, 8-bit bus      the small layout: with a page address A (3 bytes) A, FE FF FF, the
//                       code, 00 00; without FE FF FF, the code, 00 00; the code is EccGen3
//                       of the first 512 bytes, not inverted.  A by page kind: unlocked PCB
//                       RBA start x pages, locked PCB (device blocks - 1) x pages, unlocked
//                       map RBA start x pages + 2, none for the others; the partition page
//                       keeps an 0xFF spare.
//   512, 16-bit bus     the scheme's choice: all 0xFF, the 16-bit pattern (FE at bytes 5 and
//                       21) or the small layout
//   1024, 2048          FF FF FF FF FF FE FF FF, then a scheme's own slot code from byte 8
//   256                 552 "Under development."; any other "m_page_size = %d\n" on the debug
//                       console and 552 "Not defined spare area."
// On a 16-bit bus whose image stores words high byte first (host option 8
// clear) the finished buffer, spare included, is byte-swapped in 16-bit units.
//
// A 2 KiB page (2048 main + 64 spare bytes: 1024 words on a 16-bit bus, 2048
// bytes on an 8-bit bus) is composed of four 512-byte sectors and their four
// 16-byte spare chunks (chunk k at 2048 + 16k belongs to sector k), each
// copied from a special page buffer (a sector at 512 x s, the chunk its
// spare bytes 0..15), from an image page or 0xFF.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace gbbm {

// Page kinds: the numbers the spare routines take.
enum PageKind : std::uint8_t {
    kUnlockedPcb = 0,
    kPartitionInfo = 1,
    kLockedPcb = 2,
    kUnlockedMap = 3,
    kLockedMap = 4,
    kSecondUnlockedPcb = 5,  // GBBM v2.2
    kEmptyMap = 5,           // XSR: a map sector of the header alone, shared by the sockets
    kEpiaInfo = 6,
};

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kChunkBytes = 16;
constexpr std::uint32_t kComposedMainBytes = 2048;
constexpr std::uint32_t kComposedSpareBytes = 64;
constexpr std::uint32_t kMapEntriesPerSector = 127;
constexpr std::uint32_t kPartitionEntries = 31;  // most entries of a partition page
constexpr std::uint32_t kPartitionEntryBytes = 16;
constexpr std::uint32_t kEpiaTextBytes = 252;    // each of the two EPIA texts

// The spare of a 512-word page on a 16-bit bus.
enum class WideSmallSpare { kBlank, kPattern, kSmallLayout };

// A scheme's own code of a 512-byte sector, written into a large page's
// spare slot from slot byte 8.
using SlotCode = void (*)(const std::uint8_t* sector, std::uint32_t word_size, std::uint8_t* slot);

// How one scheme lays its special pages out on this device.
struct PageForm {
    std::uint32_t page_size = 0;      // m_page_size, main words
    std::uint32_t word_size = 1;      // m_dev_word_size
    std::uint32_t bus_width = 8;      // the scheme's bus width: 8 or 16
    std::uint32_t spare_bytes = 0;    // m_spare_sz_bytes
    std::uint32_t page_bytes = 0;     // m_dwPageBytes
    std::uint32_t pages_per_blk = 0;
    std::uint32_t dev_blocks = 0;
    std::uint32_t rba_start = 0;      // m_usRBAStartNo, for the small layout's addresses
    WideSmallSpare wide_small = WideSmallSpare::kBlank;
    std::uint8_t last_kind = kLockedMap;  // highest kind the large-page spare takes
    SlotCode slot_code = nullptr;         // large pages; null: none
    std::uint32_t SpareOffset() const { return page_size * word_size; }
};

// The form of `mgr`'s pages on a bus of `bus_width` bits; rba_start is
// filled in once it is read.
PageForm FormOf(const BadBlockMgr& mgr, std::uint32_t bus_width, WideSmallSpare wide_small, std::uint8_t last_kind,
                SlotCode slot_code = nullptr);

// Refuses at Initialize a page the special pages cannot be laid out on
// ("m_page_size = %d\n" on the debug console, then 552 "Not defined spare
// area."): a composed page that is not 2048 + 64 bytes (1024 words on an
// 8-bit bus; with composes_2048 also 2048 words on a 16-bit bus), or a
// spare too small for its layout.  256 and other sizes are left to the
// spare routine.
void CheckPageForm(BadBlockMgr& mgr, const PageForm& form, bool composes_2048, const char* file);

// A page buffer of `bytes` from the run-time heap, filled with 0xFF; one
// taken before (a second Initialize) is kept and refilled.  Null when the
// heap has none.
std::uint8_t* TakePage(std::uint8_t*& buffer, std::uint32_t bytes);
// Gives a TakePage buffer back (null is ignored) and clears the pointer.
void GiveBack(std::uint8_t*& buffer);

// Main-area writers; the buffer is 0xFF before.
void WritePcb(std::uint8_t* page, const char* signature, std::uint32_t block);
// The map of socket `dut`'s listed bad blocks b with low <= b < high, in
// `sectors` sectors; a longer list is cut at what the sectors hold (the
// schemes fail such a socket before).
void WriteMap(std::uint8_t* page, std::uint32_t sectors, const BadBlockMgr& mgr, std::uint32_t dut, std::uint32_t low,
              std::uint32_t high, std::uint32_t rba_start);
// `count` entries (cut at 31) of 16 bytes from `entries`.
void WritePartitionInfo(std::uint8_t* page, std::uint32_t version, std::uint32_t count, const std::uint8_t* entries);
// The entry table of a partition page: {ID, attribute, start, length} per partition.
void WritePartitionEntries(std::uint8_t* table, std::uint32_t count, const std::uint32_t* id,
                           const std::uint32_t* attribute, const std::uint32_t* start, const std::uint32_t* length);
void WriteEpia(std::uint8_t* page, std::uint32_t id, std::uint32_t size, const std::uint8_t* info);
// One EPIA text into its 252-byte field: a longer text is cut, a shorter one
// keeps its terminating zero, an absent one (null) leaves the field as it is.
void CopyEpiaText(std::uint8_t* field, const char* text);

// The spare of a built page by its kind, then the swap under option 8.
void FinishPage(BadBlockMgr& mgr, const PageForm& form, std::uint8_t kind, std::uint8_t* page, const char* file);

// Raises what the spare routine raises for a page size without a layout
// (256: 552 "Under development."; others after "m_page_size = %d\n": 552
// "Not defined spare area.").
[[noreturn]] void RefusePageSize(BadBlockMgr& mgr, std::uint32_t page_size, const char* file);

// Before any page is built: a page size without a spare layout (other than
// 512, 1024 and 2048 words) raises as RefusePageSize, so that no page of the
// wrong size is written.
void RequireSpareLayout(BadBlockMgr& mgr, std::uint32_t page_size, const char* file);

// One sector of a composed page and its chunk.
struct Piece {
    const std::uint8_t* sector = nullptr;  // 512 bytes; null: 0xFF
    const std::uint8_t* chunk = nullptr;   // 16 bytes; null: 0xFF
    const std::uint8_t* header = nullptr;  // non-null: the sector's first 4 bytes from here (an empty map)
    bool code = false;                     // EccGen3 of the sector, inverted, into chunk bytes 8..10
};
// A special page's sector s and its chunk (spare bytes 0..15).
inline const std::uint8_t* SectorOf(const std::uint8_t* page, std::uint32_t s) { return page + kSectorBytes * s; }
inline const std::uint8_t* ChunkOf(const PageForm& form, const std::uint8_t* page) { return page + form.SpareOffset(); }
// Lays piece k over sector k and chunk k of a 2 KiB page, then writes the
// codes; with bit k of `keep` set, sector and chunk k stay as the page holds
// them (an image page copied in before).
void Compose(std::uint8_t* page, const Piece (&pieces)[4], unsigned keep = 0);

// Page 1 of a PCB block on a 2 KiB page: the map sector twice, then two
// empty maps (0xFF behind the map's header), the map's chunk four times.
void ComposeMapPage(std::uint8_t* page, const PageForm& form, const std::uint8_t* map);

// Schemes with six special blocks (GBBM v2.2, XSR: k = 2 the first unlocked
// PCB block, 4 the first locked PCB block, the others erased) on 512-byte
// pages of an 8-bit bus or 512-word pages of a 16-bit bus (`wide`): the page
// kind that page `page` of special block k shows, -1 for the blank page.
//   8-bit    k = 2  pages 0-1 kind 0, 4 on kind 3
//            k = 4  pages 0-1 kind 2, 2-3 kind 1, 4 on kind 4
//   16-bit   k = 2  page 0 kind 0, 2-3 kind 3
//            k = 4  page 0 kind 2, 1 kind 1, 2-3 kind 4
int SmallPageKind(std::uint32_t k, std::uint32_t page, bool wide);
// The page one socket gets there: its buffer of that kind (kinds[kind],
// kinds 0 .. 4) as built; on a 16-bit bus that buffer with its first sector
// twice, composed in `compose`; `blank` where SmallPageKind names none.
std::uint8_t* SmallSpecialPage(std::uint32_t k, std::uint32_t page, bool wide, std::uint8_t* const (&kinds)[5],
                               std::uint8_t* blank, std::uint8_t* compose, std::uint32_t page_bytes);

// The page of a 512-word page on a 16-bit bus: `source` with main bytes
// 512..1023 replaced by its bytes 0..511 (the first sector twice).
void DoubleFirstSector(std::uint8_t* page, const std::uint8_t* source, std::uint32_t page_bytes);

}  // namespace gbbm
