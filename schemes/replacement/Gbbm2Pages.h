// What the two GBBM2 schemes ("Samsung GBBM2", "Samsung GBBM2_UPCB") share:
// three special blocks per socket behind the ordinary logical blocks, and
// their four special pages.
//
//   logical m_dwUserBlkAmount      m_first_UPCB_blk   first good block from the RBA start
//   logical m_dwUserBlkAmount + 1  m_second_UPCB_blk  the next good block above it
//   logical m_dwUserBlkAmount + 2  m_first_LPCB_blk   the device's highest good block
//
// Pages, per socket: the unlocked PCB page (kind 0, naming the second
// unlocked-PCB block), the locked PCB page (kind 2, naming its own block),
// the unlocked-area map UBMP (kind 3: bad blocks from the unlocked start to
// the RBA) and the locked-area map LBMP (kind 4: bad blocks below the
// unlocked start), one map sector each (127 entries: a socket listing more
// fails).  The buffers come from the run-time heap in Initialize.
#pragma once

#include <cstdint>

#include "GbbmPages.h"
#include "ReservedArea.h"

namespace gbbm {

class Gbbm2Pages {
public:
    static constexpr std::uint32_t kSpecialBlocks = 3;

protected:
    Gbbm2Pages() = default;
    ~Gbbm2Pages();

    // Initialize up to the area checks: the lists sized for what the special
    // blocks leave of the RBA, BadBlockMgr::Initialize, the page form
    // (m_form; composes_2048: 2 KiB pages on an 8-bit bus are composed too)
    // and the buffers, the area settings, the "OS" keys (presence only), and
    // the unlocked start's event-log line.
    void InitializeAreasAndPages(BadBlockMgr& mgr, replacement::ReservedAreas& areas, std::uint32_t bus_width,
                                 WideSmallSpare wide_small, bool composes_2048, const char* file);
    // m_dwPageBytes and the page buffers, 0xFF; 553 "Not Enough Available
    // memory." when the heap has none (buffers of a second Initialize are kept).
    void AllocatePages(BadBlockMgr& mgr, const char* file);
    // The replacement rule with one block from the end and two from the RBA.
    int CalculateGbbm2Replacements(BadBlockMgr& mgr, const replacement::ReservedAreas& areas, const char* file);
    // The four pages of every socket that the map-size check leaves.
    // Nonzero when a failure report left no active socket.
    int BuildPages(BadBlockMgr& mgr, const replacement::ReservedAreas& areas, const char* file);
    // The start of PageDataGet: ordinary blocks (replacement::
    // SpecialBlockOfPage) and the special pages of 512-word pages are handed
    // out here, and the answer is -1; otherwise the answer is the special
    // block k of a composed 2 KiB page.  2048-word pages raise 552 "Under
    // development." unless composes_2048; sizes without a layout raise as
    // RefusePageSize.
    int ComposedBlockOfPage(BadBlockMgr& mgr, const replacement::ReservedAreas& areas, std::uint32_t block,
                            std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4],
                            ImagePageInfo& window, bool composes_2048, const char* file);
    // Page 0 of a PCB block on a 2 KiB page, for socket i in m_pPageBuf[i]:
    // the PCB sector twice with its chunk, then sectors and chunks 2 and 3 of
    // `image` (copied whole first) or 0xFF.
    void ComposePcbPage(std::uint32_t i, std::uint8_t* const pcb[4], const std::uint8_t* image);
    // Page 1 of a PCB block: the map sector twice, two empty map sectors (0xFF
    // behind the map's header), the map's chunk four times.
    void ComposeMapPage(std::uint32_t i, std::uint8_t* const map[4]);
    // All four sockets on one buffer, per socket.
    static void HandOut(std::uint8_t* page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]);
    // The special blocks in logical order, for replacement::TranslateBlock.
    std::uint32_t* const* SpecialBlocks() { return m_special; }

    std::uint32_t m_first_LPCB_blk[4] = {};
    std::uint32_t m_first_UPCB_blk[4] = {};
    std::uint32_t m_second_UPCB_blk[4] = {};
    std::uint32_t m_dwPageBytes = 0;
    std::uint8_t* m_pULockPCBBuf[4] = {};     // kind 0
    std::uint8_t* m_pLockPCBBuf[4] = {};      // kind 2
    std::uint8_t* m_pUnlockedMapBuf[4] = {};  // kind 3, UBMP
    std::uint8_t* m_pLockedMapBuf[4] = {};    // kind 4, LBMP
    std::uint8_t* m_pBlankBuf = nullptr;      // one page of 0xFF for every socket
    std::uint8_t* m_pPageBuf[4] = {};         // a composed 2 KiB page per socket
    PageForm m_form;                          // how the pages are laid out

private:
    std::uint32_t* const m_special[kSpecialBlocks] = {m_first_UPCB_blk, m_second_UPCB_blk, m_first_LPCB_blk};
};

}  // namespace gbbm
