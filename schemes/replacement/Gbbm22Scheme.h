// GBBM v2.2, the implementation of "GBBM v2.2 for SMD Image Format" and
// "AMAX GBBM v2.2": the device divided as for GBBM2 (ReservedArea.h), six
// special blocks per socket behind the ordinary logical blocks, and seven
// special pages (GbbmPages.h) with a Hamming code per sector on 2 KiB pages.
//
//   k  logical m_dwUserBlkAmount + k  device block, per socket              contents
//   0  m_RBA_first_blk                first good block from the RBA start    erased
//   1  m_RBA_second_blk               the next good block                    erased
//   2  m_first_UPCB_blk               the next                               unlocked PCB (naming k = 3), UBMP
//   3  m_second_UPCB_blk              the next                               second unlocked PCB (naming k = 2)
//   4  m_first_LPCB_blk               the device's highest good block        locked PCB (naming k = 5), partitions, LBMP
//   5  m_second_LPCB_blk              the next good block below it           erased
//
// Page kinds 0 unlocked PCB, 1 partition page ("XSRPARTI", version
// 0x00011000, "NumOfPartEntry" entries of "Partition n ID", " Attribute",
// " Start", " Length"), 2 locked PCB, 3 UBMP, 4 LBMP, 5 second unlocked PCB,
// 6 EPIA page ("EPIAID", "EPIASize", texts "EPIAInf1" and "EPIAInf2").  The
// 28 page buffers (seven kinds, four sockets) lie in the host work space;
// the maps have four sectors (254 entries: more fail the socket) on 2 KiB
// pages and one (127) on 512-byte and 512-word pages.
//
// Pages handed out, per socket (k = 0, 1, 5 and every page not named: the
// blank page, on every socket):
//   512 bytes, 8-bit bus: whole buffers
//     k = 2  pages 0-1 kind 0, 4 on kind 3
//     k = 4  pages 0-1 kind 2, 2-3 kind 1, 4 on kind 4
//   512 words, 16-bit bus: the buffer with its first sector twice
//     k = 2  page 0 kind 0, 2-3 kind 3
//     k = 4  page 0 kind 2, 1 kind 1, 2-3 kind 4
//   2 KiB pages, composed; "K s" is sector s of kind K, each chunk the spare
//   slot of its sector's page with the sector's inverted EccGen3 at bytes 8..10:
//                 2048 bytes, 8-bit bus           1024 words, 16-bit bus
//     k = 2  p0   0 s0, 0 s0, 6 s0, 6 s0          0 s0, 0 s0, blank, blank
//            p1   3 s0, 3 s0, 3 s1, 3 s1          3 s0, 3 s0, 3 s1, 3 s1
//            p2   3 s2, 3 s2, 3 s3, 3 s3 (*)      -
//     k = 3  p0   5 s0, 5 s0, 6 s0, 6 s0          -
//            p1   3 s0, 3 s0, 3 s1, 3 s1          -
//            p2   as k = 2 (*)                    -
//     k = 4  p0   2 s0, 2 s0, 1 s0, 1 s0          2 s0, 2 s0, 1 s0, 1 s0
//            p1   4 s0, 4 s0, 4 s1, 4 s1          4 s0, 4 s0, 4 s1, 4 s1
//            p2   4 s2, 4 s2, 4 s3, 4 s3 (*)      -
//   (*) only on a socket listing more than 254 bad blocks, which has failed.
#pragma once

#include <cstdint>

#include "GbbmPages.h"
#include "ReservedArea.h"

namespace gbbm {

// What tells the two v2.2 schemes apart.
struct Gbbm22Variant {
    const char* file;       // the scheme's source file, for its errors
    const char* ctor_line;  // debug console at construction
    const char* dtor_line;  // ... and at destruction
    bool rebuild_at_start;  // logical block 0, page 0 rebuilds every special page first
};

class Gbbm22Scheme : public BadBlockMgr,
                     protected replacement::ReservedAreas,
                     protected replacement::SixSpecialBlocks {
public:
    static constexpr std::uint32_t kPageKinds = 7;

    Gbbm22Scheme(const Gbbm22Variant& variant, BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
    std::uint32_t NumBlocksReadGet() override { return m_dwUserBlkAmount; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~Gbbm22Scheme() override;

    // The replacement rule, then the seven pages of every socket that the
    // map-size check leaves; nonzero when no active socket is left.
    virtual int PCBBufferGenerate();
    // Two special blocks from the device end, four from the RBA start.
    virtual int CalculateReplacementBlks();

    // "NumOfPartEntry" (above 31: 553 "NumOfPartEntry is larger than 31."),
    // then the four keys of partitions 1 .. "NumOfPartEntry".
    void InitializePartInfo();

private:
    // Composed page `page` of special block k (2..4) for socket i, or null
    // for the blank page.
    std::uint8_t* ComposedPage(std::uint32_t k, std::uint32_t page, std::uint32_t i);
    void ReleaseBuffers();

    const Gbbm22Variant& m_variant;
    std::uint8_t m_bus_width;  // 8 or 16
    std::uint32_t m_dwEPIAID = 0;
    std::uint32_t m_dwEPIASize = 0;
    std::uint8_t m_EPIAInfo[kSectorBytes] = {};  // 0..251 "EPIAInf1", 252..503 "EPIAInf2", the rest 0xFF
    std::uint32_t m_dwPageBytes = 0;
    // Page buffers per socket, in the host work space (the host owns them).
    std::uint8_t* m_pULockPCBBuf[4] = {};     // kind 0
    std::uint8_t* m_pPartInfoBuf[4] = {};     // kind 1
    std::uint8_t* m_pLockPCBBuf[4] = {};      // kind 2
    std::uint8_t* m_pUnlockedMapBuf[4] = {};  // kind 3, UBMP
    std::uint8_t* m_pLockedMapBuf[4] = {};    // kind 4, LBMP
    std::uint8_t* m_pBlankBuf = nullptr;  // one page of 0xFF; run-time heap
    std::uint8_t* m_pPageBuf[4] = {};     // composed pages; run-time heap
    std::uint8_t* m_pULockPCB2Buf[4] = {};  // kind 5, work space
    std::uint8_t* m_pEPIABuf[4] = {};       // kind 6, work space
    std::uint32_t m_ID[kPartitionEntries] = {};
    std::uint32_t m_Attribute[kPartitionEntries] = {};
    std::uint32_t m_Start[kPartitionEntries] = {};
    std::uint32_t m_Length[kPartitionEntries] = {};
    std::uint32_t m_partition_num = 0;
    std::uint8_t* m_pPartEntries = nullptr;  // 31 entries of 16 bytes; run-time heap
    std::uint32_t m_map_sectors = 1;         // sectors of a map page: 4 on 2 KiB pages
    PageForm m_form;
    // The buffers by page kind.
    std::uint8_t** const m_kind[kPageKinds] = {m_pULockPCBBuf,    m_pPartInfoBuf, m_pLockPCBBuf, m_pUnlockedMapBuf,
                                               m_pLockedMapBuf,   m_pULockPCB2Buf, m_pEPIABuf};
};

}  // namespace gbbm
