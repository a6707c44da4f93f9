// Block routines of the standard path: one logical block of an image window
// written or compared on every active socket, page by page, with free-page
// skipping and the image's own bad-block-mark check.
#include <cstring>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

// Last block whose pages the free-page scan looked at; lives as long as the module.
std::uint32_t s_free_scan_cursor = 0;

bool PageBitSet(const std::uint8_t* bits, std::uint32_t n) { return (bits[n / 8] >> (n % 8)) & 1; }

}  // namespace

#if !defined(NAND_REAL_HW)
void StdNand::ResetBlockStateForSimulation() { s_free_scan_cursor = 0; }
#endif

bool StdNand::FreePageSkipActive() const { return m_SkipFreePages || m_SkipLastFreeSpace; }

bool StdNand::SkipPageAsFree(std::uint32_t b, std::uint32_t p)
{
    if (!FreePageSkipActive() || b >= m_ImageBlocks) return false;
    if (m_SkipFreePages) return m_pPageFreeStatus && PageBitSet(m_pPageFreeStatus, b * m_PagesPerBlk + p);
    return m_pBlockLastFreeSpaceBgnPage && p >= m_pBlockLastFreeSpaceBgnPage[b];
}

int StdNand::CheckPageFree(const std::uint8_t* buffer, std::uint32_t b, std::uint32_t p, std::uint16_t words)
{
    if (!FreePageSkipActive() || !buffer || b >= m_ImageBlocks || !m_pPageFreeStatus) return 1;
    std::uint32_t bytes = static_cast<std::uint16_t>(words * (m_DataWidth / 8));
    for (std::uint32_t k = 0; k < bytes; ++k) {
        if (buffer[k] != 0xFF) return 1;
    }
    std::uint32_t n = b * m_PagesPerBlk + p;
    m_pPageFreeStatus[n / 8] = static_cast<std::uint8_t>(m_pPageFreeStatus[n / 8] | (1u << (n % 8)));
    return 1;
}

int StdNand::CheckBlockFreePages(ImagePageInfo& window, std::uint32_t b)
{
    if (b < s_free_scan_cursor) {
        ++s_free_scan_cursor;
        return 1;
    }
    s_free_scan_cursor = b;
    // The free-page arrays cover image blocks only; a block beyond (a pre-programmed
    // block outside the image) is always programmed in full.
    if (!FreePageSkipActive() || b >= m_ImageBlocks) return 1;

    for (std::uint32_t p = 0; p < m_PagesPerBlk; ++p) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        m_bb_mgr_p->PageDataGet(b, p, mode, data, window);
        if (mode == BadBlockMgr::DATA_MODE_COMMON) CheckPageFree(data[0], b, p, static_cast<std::uint16_t>(words));
    }
    if (m_SkipLastFreeSpace && m_pPageFreeStatus && m_pBlockLastFreeSpaceBgnPage) {
        for (std::uint32_t p = m_PagesPerBlk; p-- > 0 && PageBitSet(m_pPageFreeStatus, b * m_PagesPerBlk + p);)
            m_pBlockLastFreeSpaceBgnPage[b] = static_cast<std::uint16_t>(p);
    }
    return 1;
}

const std::uint16_t* StdNand::ImageMarkTable()
{
    if (m_bb_mgr_p->HasSpecialBBmark()) return m_bb_mgr_p->GetSpecialBBmark();
    if (m_DataWidth == 16 && m_PageSize < 1024) return default_BBmark_16bitsmallpage;
    return nullptr;
}

bool StdNand::IsBBMarkPage(std::uint32_t b, std::uint32_t p)
{
    int pages = GetBBMarkPages(static_cast<int>(b));
    for (int j = 0; j < pages; ++j) {
        if (static_cast<std::uint32_t>(GetRealBBMarkPage(static_cast<int>(b), j)) == p) return true;
    }
    return false;
}

std::uint8_t StdNand::PageSocketsSelect(std::uint32_t mode, std::uint8_t** data)
{
    std::uint8_t mask = CheckDutlife(mode, data) & 0xF;
    if (mask != 0 && mask != 0xF) SetDutsState(mask);
    return mask;
}

std::uint8_t StdNand::PlacedSocketsSelect()
{
    std::uint8_t active = static_cast<std::uint8_t>(LM_Phapi::ActiveDUTMaskGet() & 0xF);
    std::uint8_t placed = static_cast<std::uint8_t>(active & ~m_UnmappedDuts);
    if (placed == active) return 0xF;
    if (placed) SetDutsState(placed);
    return placed;
}

void StdNand::PageSocketsRestore(std::uint8_t mask)
{
    if (mask != 0 && mask != 0xF) SetDutsState(0xFF);
}

int StdNand::ProgramBlock_Std(ImagePageInfo& window, std::uint32_t b, std::uint32_t* dieRelative)
{
    CheckBlockFreePages(window, b);
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        if (SkipPageAsFree(b, p)) continue;

        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        m_bb_mgr_p->PageDataGet(b, p, mode, data, window);

        std::uint8_t mask = CheckDutlife(mode, data) & 0xF;
        if (mask == 0) continue;

        // The status read here belongs to the page programmed before this one;
        // it is read before this page narrows the sockets, so that every socket
        // that page went to is checked and named with it.
        result = GetProgResult(m_ProgPending ? m_ProgPendingBlk : b, dieRelative,
                               m_ProgPending ? m_ProgPendingPage : p);
        if (result != 0) break;
        if (mask != 0xF) SetDutsState(mask);

        if (m_CheckBBMarkInFile && !m_ProgCompleted && IsBBMarkPage(b, p))
            CheckImageBadBlkmark(words, data, mode, b, p, ImageMarkTable());

        if (BlkAddSet(0x80, false, b, dieRelative, p, m_devparms_p->prog_poll_count, false) != 0) {
            result = 2;
        } else {
            if (mode == BadBlockMgr::DATA_MODE_COMMON)
                PageProgramGang(data[0], words);
            else if (mode == BadBlockMgr::DATA_MODE_PER_SKT)
                PageProgramSet(data, words);
            CommandCycle(0x10);
            cpu::SpinLoop(10);
            m_ProgPending = true;
            m_ProgPendingBlk = b;
            m_ProgPendingPage = p;
            if (m_devparms_p->flags_1 & 0x1000) {
                result = GetProgResult(b, dieRelative, p);
                m_ProgPending = false;
            }
        }
        PageSocketsRestore(mask);
    }
    return result;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& window, std::uint32_t b, std::uint32_t* dieRelative)
{
    std::uint32_t allowed = m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(b));
    m_ErrBitsAllowed = allowed < m_ErrBitsSetting ? allowed : m_ErrBitsSetting;
    std::uint32_t budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b));
    if (budget < 0x0FFFFFFFu) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        Raise(552, __LINE__, "TotallyErrorBitsAllowedInBlock not supported on HXI");
    }
    for (auto& socket_budget : m_BlkErrBudget) socket_budget = budget;

    std::uint32_t excluded = QueryExpOnChipECCState(b) ? m_SpareSize : 0;
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        m_bb_mgr_p->PageDataGet(b, p, mode, data, window);
        std::uint32_t compared = words > excluded ? words - excluded : 0;

        std::uint8_t mask = PageSocketsSelect(mode, data);
        if (mask == 0) continue;

        bool read_failed;
        if (m_devparms_p->flags_3 & 0x40000000) {
            cpu::InterruptGuard masked;
            read_failed = PageReadStd(b, dieRelative, p) != 0;
        } else {
            read_failed = PageReadStd(b, dieRelative, p) != 0;
        }
        if (read_failed)
            result = 2;
        else if (mode == BadBlockMgr::DATA_MODE_COMMON)
            result = PageVerifyGang(b, p, data[0], compared);
        else if (mode == BadBlockMgr::DATA_MODE_PER_SKT)
            result = PageVerifySet(b, p, data, compared);
        PageSocketsRestore(mask);
    }
    if ((m_devparms_p->flags_2 & 0x10) && ResetDie() && result == 0) result = 11;
    return result;
}
