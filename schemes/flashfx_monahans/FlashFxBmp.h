// What the FlashFX block-map schemes share ("Datalight FlashFX Pro 3.0" and
// its 4.1 subclasses, "TI X-Loader and FFX3.0", "FlashFX Pro 3.0 with
// MarvelECC"): the block-map page (BMP), its odd-parity count fields, the
// capacity checks made before a page is built, the translation through the
// per-socket replacements and the BMP blocks' pages.
//
// Terms, per socket: D = m_dev_blocks; R = m_dwRBABlkAmount, the reserved
// area D - R .. D - 1 at the top of the device; M = main bytes of a page.
//
// Page (8-bit form; on a 16-bit bus every 16-bit word's two bytes are
// exchanged, so the signature reads C0 DB 77 95 ...):
//   0   8  signature DB C0 95 77 7A 5C F7 2C
//   8   4  data-block count, bit 31 = odd parity     16  4  the same
//   12  2  block-size code, bit 15 = odd parity      20  2  the same
//   14  2  copy marker 00 00 (copy 0) / FF FF (copy 1)
//   22  2  page size: 512 when M <= 512, else 2048
//   24  2  FF FF      26  2  reserved count, bit 15 = odd parity
//   28  2  the same   30  2  FF FF
//   32  M - 32  the map: entry k (little-endian 32 bits) describes block D - 1 - k
//   M   spare: 0xFF (a scheme may add its own bytes)
// Both copies go to page 0 of two adjacent good reserved blocks, copy 0 in
// the lower; their other pages are 0xFF.
//
// Replacements are kept in the second word of each bad-block list entry;
// an entry without one holds kUnmapped and its block has no place on that
// socket (nor do the BMP blocks of a socket that got no BMP blocks).
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

// The replacement stored with DUT s's first list entry of `block`, or the
// block itself when the DUT does not list it.
std::uint32_t ListedReplacement(const BadBlockMgr& mgr, unsigned s, std::uint32_t block);

// Source lines of the errors the shared routines raise for one scheme file.
struct FlashFxLines {
    std::uint16_t image_exceeds;  // "Image blks exceed device blks"
    std::uint16_t uba_exceeds;    // "UBA area exceeds device size."
    std::uint16_t rba_exceeds;    // "RBA area exceeds device size."
    std::uint16_t uba_in_rba;     // "UBA start block is in RBA area."
    std::uint16_t mark_8bit;      // special mark table asked for on an 8-bit bus
    std::uint16_t mark_width;     // bus neither 8 nor 16 bits
    std::uint16_t bmp_copy;       // "assert failed: bmp_copy<2 && bmp_copy>=0"
    std::uint16_t parity16;       // "parity bit location invalid", 16-bit form
    std::uint16_t parity32;       // the same, 32-bit form
};

// Adds no virtual operation and prints no destructor line: a scheme derived
// from it keeps BadBlockMgr's table of virtual operations.  The destructor
// gives back the page buffers (run-time heap) and the special mark table
// (host heap).
class BBMgr_FlashFxBmp : public BadBlockMgr {
public:
    // Map entry values.
    static constexpr std::uint32_t kEntryFree = 0xFFFFFFFF;      // good reserved block, nothing in it
    static constexpr std::uint32_t kEntryBad = 0x7FFFFFFE;       // bad (or unused) reserved block
    static constexpr std::uint32_t kEntryBmp = 0x7FFFFFFF;       // holds a BMP copy
    static constexpr std::uint32_t kEntryReplaces = 0x80000000;  // OR the bad data block it replaces
    // A block with no place on a socket.
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

    BBMgr_FlashFxBmp(BB_SCHEME_CTOR_PARAMS, const char* file, const FlashFxLines& lines);
    ~BBMgr_FlashFxBmp() override;

    // The odd-parity rule: bit `bit` cleared, then set when the other bits
    // hold an even number of 1s (odd = 1; any other `odd` gives even
    // parity).  A bit outside the value raises 553 "parity bit location
    // invalid" with the scheme's line.
    void InsertParityBit(std::uint16_t& value, int odd, int bit);
    void InsertParityBit(std::uint32_t& value, int odd, int bit);

    std::uint32_t m_dwRBAStartNo = 0;    // D - R
    std::uint32_t m_dwRBABlkAmount = 0;  // R
    std::uint32_t m_dwUBAStartNo = 0;    // always 0
    std::uint32_t m_dwBMPStartBlk = 0;   // logical block of BMP copy 0; copy 1 is the next
    std::uint32_t m_dwPageBufSize = 0;   // bytes of one page buffer, main + spare
    std::uint8_t* m_pBMPBuf[4][2] = {};  // per socket, copy 0 and copy 1 of the page
    std::uint8_t* m_pBlankPage = nullptr;
    std::uint16_t* m_pSpecialBBMark = nullptr;  // 16-bit buses only; host heap
    std::uint32_t m_dwLastBlk;                  // D - 1
    std::uint32_t m_dwBMPPhyBlk[4] = {};        // per socket: block of BMP copy 0; kUnmapped = none

protected:
    // Initialize of the FlashFX Pro 3.0 reserve, R = D * 24 / 1024 (24 of 1024
    // blocks): R into m_blk_bad_max, the base Initialize, the BMP blocks, the
    // special mark table and the posted user-data size.
    void InitializeWithReserveOf24In1024();
    // 553 "RBA area size not supported by the block map." unless 2 <= R <=
    // (M - 32) / 4 and R <= m_image_blocks: below 2 no copies fit, above the
    // entry count the map cannot describe the area.
    void CheckReserve(std::uint32_t reserve);
    // The buffers (8 pages filled 0x50 + 2 s + c, a page of 0xFF), the area
    // fields with their four checks, m_dwBMPStartBlk and the selection of
    // both BMP blocks in map 1.
    void PrepareBmpBlocks(std::uint32_t reserve);
    // On a 16-bit bus: the special mark table 3, 0, 3, 0, 0, 0, 15 from the
    // host heap (553 "Malloc is not successful." without one).
    void TakeSpecialMark();
    // "Max user data size = %d bytes".
    void PostMaxUserData();

    std::uint32_t MapEntries() const { return (m_mainarea_sz_bytes - 32) / 4; }
    // Stores value at entry `index` of a map of MapEntries() entries; an
    // index past the map is dropped.
    void MapSet(std::uint32_t* map, std::int64_t index, std::uint32_t value) const;
    // Replacement words of every listed bad block of socket s set to kUnmapped.
    void ClearReplacements(unsigned s);
    // The two capacity checks of the map for socket s (DUT shown as s + 1),
    // each posting its line and failing the socket; true when either
    // failed it; *answer = 1 when a report left no active socket.
    bool CheckMapCapacity(unsigned s, int* answer);
    // Posts `text` and fails socket s; *answer = 1 when no active socket is left.
    void RejectSocket(unsigned s, const char* text, int* answer);
    // Both copies of socket s's page from `map` (MapEntries() entries).
    void BuildBmpCopies(unsigned s, std::uint32_t count, std::uint32_t reserved, const std::uint32_t* map);

    // The top of the device as the TI and MarvelECC schemes use it: from
    // t = D - 1 down, a bad t is marked bad (t - 1, one more used); a bad t - 1
    // below a good t marks both (t - 2, two more); the walk ends at the first
    // list entry that is neither.  The copies go to t (copy 1) and t - 1.
    // Answers t; *used = the top blocks taken, copies included.
    std::int64_t WalkTop(unsigned s, std::uint32_t* map, std::uint32_t* used);
    // The copies' entries and m_dwBMPPhyBlk[s] for copy 1 at block t; a copy
    // below the reserved area would sit on a data block: the socket is
    // rejected instead ("Reserved block array too small, need:%d blocks on
    // DUT%d \n", unless `rejected`) and gets no BMP blocks.  True when placed.
    bool PlaceCopiesAtTop(unsigned s, std::uint32_t* map, std::int64_t t, bool rejected, int* answer);
    // Replacements from just below the top blocks used, downward over the
    // listed blocks (each one met is marked bad), for the list entries up to
    // D - R from block `first_replaced` on; an entry below D - R is recorded
    // at its replacement as kEntryReplaces | block, or with `relative` as
    // (block - first_replaced) with odd parity in bit 31.  A candidate below
    // the reserved area would be a data block: the socket is rejected
    // ("Reserved block array too small, ...", unless `rejected`) and no more
    // are placed.
    void ReplaceBelowTop(unsigned s, std::uint32_t* map, std::uint32_t used, std::uint32_t first_replaced,
                         bool relative, bool rejected, int* answer);

    // Logical -> physical: the BMP blocks through m_dwBMPPhyBlk, every other
    // block at its place past the UBA/RBA areas unless the socket lists it
    // bad (then its replacement).
    void TranslateThroughReplacements(std::uint32_t logical, std::uint32_t phys[4]);
    // The image below m_dwBMPStartBlk; page 0 of a BMP block per socket
    // (a block past the two copies raises 32 with lines.bmp_copy); its other
    // pages the blank page.
    void BmpPageData(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window);
    // Main words, plus spare words when the spare is programmed or the block
    // is a BMP block.
    std::uint32_t BmpWordsProg(std::uint32_t block) const;
    std::uint32_t BmpWordsRead() const;

    const char* m_file;
    const FlashFxLines& m_lines;

private:
    void InsertParity(std::uint32_t& value, int odd, int bit, int width, std::uint16_t line);
    std::uint32_t BlockSizeCode() const;
};
