// The XSR page format, shared by "XSR with ADI solution" and "Samsung
// GBBM2.2 For PIA File": six special blocks per socket behind the ordinary
// logical blocks, the GBBM special pages (GbbmPages.h) with one map sector
// each, and the scheme's own sector code in every large-page spare slot.
//
//   k  logical m_dwUserBlkAmount + k  device block, per socket            contents
//   0  m_RBA_first_blk                first good block from the RBA start  erased
//   1  m_RBA_second_blk               the next good block                  erased
//   2  m_first_UPCB_blk               the next                             unlocked PCB (naming k = 3), UBMP
//   3  m_second_UPCB_blk              the next                             erased
//   4  m_first_LPCB_blk               the device's highest good block      locked PCB (naming k = 5), partitions,
//                                                                          LBMP
//   5  m_second_LPCB_blk              the next good block below it         erased
//
// Page kinds 0 unlocked PCB, 1 partition page ("XSRPARTI", the scheme's
// version, the partitions of "Partition n ID", " Attribute", " Start",
// " Length"), 2 locked PCB, 3 UBMP (bad blocks from the unlocked start to the
// RBA), 4 LBMP (bad blocks from the locked area's first block, 8 behind XSR's
// boot area, to the unlocked start), and for XSR 5, a map sector of the
// header alone shared by all sockets.  A map holds 127 entries: a socket
// listing more fails.  Every buffer comes from the run-time heap.
//
// Large-page spare slot (1024 and 2048 words): FF FF FF FF FF FE FF FF, the
// scheme's code of the buffer's first 512 bytes from byte 8 (XSR 3 bytes,
// PIA 4), computed before the 16-bit swap; the composed pages copy the slots
// as built.
//
// Pages handed out, per socket (k = 0, 1, 3, 5 and every page not named: the
// blank page, on every socket):
//   512 bytes, 8-bit bus, and 512 words, 16-bit bus: as gbbm::SmallPageKind
//   2 KiB pages, composed, "K" sector 0 of kind K with its slot:
//     k = 2  p0  0, 0, blank, blank
//            p1  3, 3, then XSR 5, 5; PIA the header of 3 with 3's slot, twice
//     k = 4  p0  2, 2, 1, 1
//            p1  4, 4, then XSR 5, 5; PIA the header of 4 with 4's slot, twice
#pragma once

#include <cstdint>

#include "GbbmPages.h"
#include "ReservedArea.h"

namespace xsr {

// What tells the two schemes' pages apart.
struct XsrVariant {
    const char* file;                 // the scheme's source file, for its errors
    std::uint32_t partition_version;  // bytes 8-11 of the partition page
    std::uint32_t locked_from;        // first block that is replaced and listed in the LBMP
    bool empty_map;                   // XSR's shared empty map page fills page 1's second half
    bool count_started_partitions;    // PIA: 1, plus one per partition read with a nonzero start
    gbbm::SlotCode slot_code;         // the large-page slot's code
};

class XsrScheme : public BadBlockMgr,
                  protected replacement::ReservedAreas,
                  protected replacement::SixSpecialBlocks {
public:
    XsrScheme(const XsrVariant& variant, BB_SCHEME_CTOR_PARAMS);
    ~XsrScheme() override;

    std::uint32_t NumBlocksProgGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
    std::uint32_t NumBlocksReadGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then PCBBufferGenerate.
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}

    // The partition entries ("Partition Table Format start size", read per
    // partition, nonzero: starts and lengths are byte counts), the
    // replacement rule, then the pages of every socket that the map-size
    // check leaves.  Nonzero when no active socket is left.
    virtual int PCBBufferGenerate();
    // Two special blocks from the device end, four from the RBA start; no
    // block below the variant's locked_from is replaced.
    virtual int CalculateReplacementBlks();

protected:
    // "Partition n ID", " Attribute", " Start", " Length" for n = 1 to 31,
    // ended by the first missing key: its 553 is caught and the list's end
    // posted ("Partition info number is %d \n", "Last partition info = ...",
    // with zeros when no partition is complete).  m_partition_num = the
    // partitions read completely (PIA: as the variant counts, at most that).
    void InitializePartInfo();
    // The page form (pages that cannot be laid out raise 552), m_dwPageBytes
    // and every buffer, 0xFF; 553 "Not Enough Available memory." when the
    // heap has none.
    void AllocateBuffers();

    const XsrVariant& m_variant;
    std::uint8_t m_bus_width;  // 8 or 16
    std::uint32_t m_partition_num = 0;
    gbbm::PageForm m_form;  // rba_start is filled in by the scheme once read

private:
    // Composed page `page` of special block k for socket i, or null for the blank page.
    std::uint8_t* ComposedPage(std::uint32_t k, std::uint32_t page, std::uint32_t i);

    std::uint32_t m_dwPageBytes = 0;
    std::uint8_t* m_pULockPCBBuf[4] = {};     // kind 0
    std::uint8_t* m_pPartInfoBuf[4] = {};     // kind 1
    std::uint8_t* m_pLockPCBBuf[4] = {};      // kind 2
    std::uint8_t* m_pUnlockedMapBuf[4] = {};  // kind 3, UBMP
    std::uint8_t* m_pLockedMapBuf[4] = {};    // kind 4, LBMP
    std::uint8_t* m_pEmptyMapBuf = nullptr;   // kind 5, XSR only
    std::uint8_t* m_pPageBuf[4] = {};         // composed pages
    std::uint8_t* m_pBlankBuf = nullptr;      // one page of 0xFF
    std::uint32_t m_ID[gbbm::kPartitionEntries] = {};
    std::uint32_t m_Attribute[gbbm::kPartitionEntries] = {};
    std::uint32_t m_Start[gbbm::kPartitionEntries] = {};
    std::uint32_t m_Length[gbbm::kPartitionEntries] = {};
    std::uint8_t* m_pPartEntries = nullptr;  // 31 entries of 16 bytes
};

}  // namespace xsr
