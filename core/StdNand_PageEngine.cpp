// Program, verify and blank check on the FPGA's page engine ("SM"): the
// engine writes or compares whole pages from its buffer RAM while the CPU
// prepares the next page in the other buffer and address set; the CPU
// collects each page's result one page late.
#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

bool StdNand::UseFluxDrive(const ImagePageInfo& window)
{
    return IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_DRIVE, nullptr) && window.src_kind == 4;
}

int StdNand::ProgramAccelerated(ImagePageInfo& window)
{
    if (UseFluxDrive(window)) return PV_FD(window, AlgorithmTypes::DEV_OP_PROGRAM);
    return Program_SM(window);
}

int StdNand::VerifyAccelerated(ImagePageInfo& window)
{
    if (!UseFluxDrive(window)) return Verify_SM(window);
    const int result = PV_FD(window, AlgorithmTypes::DEV_OP_VERIFY);
    return result == 2 ? 11 : result;  // the pass's read-phase answer is a verify failure to the host
}

std::uint8_t StdNand::PageEngineProgResult() { return FoldResultByte(m_nandapi_p->SM_ProgData_GetResult()); }

void StdNand::SetBlockBitErrorAllowance(std::uint32_t b)
{
    const std::uint32_t allowed = m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(b));
    m_ErrBitsAllowed = allowed < m_ErrBitsSetting ? allowed : m_ErrBitsSetting;
    const std::uint32_t budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b));
    for (auto& socket_budget : m_BlkErrBudget) socket_budget = budget;
}

namespace {

// End of a window's block range: no further than the scheme's `limit`.
std::uint32_t RangeEnd(const ImagePageInfo& window, std::uint32_t limit)
{
    const std::uint32_t end = window.first_block + window.num_blocks;
    return limit < end ? limit : end;
}

}  // namespace

// ---------------------------------------------------------------- pages the CPU writes

int StdNand::CpuPageProgStatus(std::uint32_t b, std::uint32_t p)
{
    *m_compare_data_p = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    *m_compare_mask_p = static_cast<std::uint16_t>(~(m_ReadyBit | 0x81));
    const std::uint16_t mask = PollProgramStatus();
    if (!mask) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(b), static_cast<int>(p));
    return MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<std::uint8_t>(mask & 0xFF), DeviceAddrCompute(b, p),
                      *m_compare_data_p)
               ? 0
               : 6;
}

int StdNand::ProgramPageSet_SM(std::uint32_t b, std::uint32_t* dieRelative, std::uint32_t p,
                               std::uint8_t* const data[4], std::uint32_t words, int input)
{
    m_nandapi_p->SM_ResetSwitchMask();
    const int polls = static_cast<int>(m_devparms_p->prog_poll_count);
    int result = 0;
    if (BlkAddSet(0x80, false, b, dieRelative, p, polls, false) != 0) {
        result = 2;
    } else {
        PageProgramSet(data, words);
        CommandCycle(0x10);
        cpu::SpinLoop(10);
        // A page programmed here fails its sockets on its status, as an engine page does.
        if (BusyWait(polls, AlgorithmTypes::DEV_OP_PROGRAM, DeviceAddrCompute(b, p), true) != 0)
            result = 6;
        else
            result = CpuPageProgStatus(b, p);
    }
    m_nandapi_p->SM_SetSwitchMask(2, input);
    return result;
}

int StdNand::VerifyPageSet_SM(std::uint32_t b, std::uint32_t* dieRelative, std::uint32_t p,
                              std::uint8_t* const data[4], std::uint32_t words, int input)
{
    m_nandapi_p->SM_ResetSwitchMask();
    if (PageReadStd(b, dieRelative, p) != 0) return 2;
    const int result = PageVerifySet(b, p, data, words);
    m_nandapi_p->SM_SetSwitchMask(2, input);
    return result;
}

// ---------------------------------------------------------------- block routines

int StdNand::ProgramBlock_SM(ImagePageInfo& window, std::uint32_t b, std::uint32_t* dieRelative)
{
    CheckBlockFreePages(window, b);
    m_nandapi_p->SM_SetSwitchMask(2, 1);
    const std::uint32_t word_bytes = m_DataWidth / 8;
    bool second = false;
    // The page the engine runs and whose result is still to be read; none
    // at a block's start (the last block's final page was read at its end).
    bool pending = false;
    std::uint32_t pending_page = 0;
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        if (SkipPageAsFree(b, p)) continue;

        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        m_bb_mgr_p->PageDataGet(b, p, mode, data, window);
        const std::uint8_t mask = PageSocketsSelect(mode, data);
        if (mask == 0) continue;
        if (m_CheckBBMarkInFile && !m_ProgCompleted && IsBBMarkPage(b, p))
            CheckImageBadBlkmark(words, data, mode, b, p, ImageMarkTable());

        std::uint32_t address[5];
        GenerateDevAddr(dieRelative, p, address);
        m_nandapi_p->SM_SetNandAddr(address, second);
        if (mode == BadBlockMgr::DATA_MODE_COMMON) m_nandapi_p->CopyData2BRAM(data[0], second, words * word_bytes);
        if (pending) {
            result = GetProgResult(b, dieRelative, pending_page);
            pending = false;
        }
        if (mode == BadBlockMgr::DATA_MODE_COMMON) {
            // Started also after a failure: the loop ends after this page.
            m_nandapi_p->SM_DataWriteBuff8(words, second);
            pending = true;
            pending_page = p;
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SKT) {
            const int page_result = ProgramPageSet_SM(b, dieRelative, p, data, words, 1);
            if (result == 0) result = page_result;
        }
        second = !second;
        PageSocketsRestore(mask);
    }
    if (result == 0 && pending) result = GetProgResult(b, dieRelative, pending_page);
    m_nandapi_p->SM_ResetSwitchMask();
    return result;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& window, std::uint32_t b, std::uint32_t* dieRelative)
{
    SetBlockBitErrorAllowance(b);
    const std::uint32_t excluded = QueryExpOnChipECCState(static_cast<int>(b)) ? m_SpareSize : 0;
    const std::uint32_t pages = m_PagesPerBlk / m_VerifyLevelDiv;
    const std::uint32_t word_bytes = m_DataWidth / 8;
    bool second = false;
    bool pending = false;
    std::uint32_t pending_page = 0;
    int result = 0;

    // The outcome of the compare the engine ran for `page`.
    auto collect = [&](std::uint32_t page) {
        const std::uint8_t r = m_nandapi_p->SM_VerData_GetResult();
        if (!r) return;
        const std::uint16_t m = ProcessVerifyBitFail(b, page, r, nullptr);
        if (!m) return;
        dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(b), static_cast<int>(page));
        if (MisCompare(AlgorithmTypes::DEV_OP_VERIFY, FoldResultByte(m), DeviceAddrCompute(b, page),
                       *m_compare_data_p) == 0)
            result = 11;
    };

    for (std::uint32_t p = 0; p < pages && result == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        m_bb_mgr_p->PageDataGet(b, p, mode, data, window);
        const std::uint32_t compared = words > excluded ? words - excluded : 0;
        const std::uint8_t mask = PageSocketsSelect(mode, data);
        if (mask == 0) continue;

        std::uint32_t address[5];
        GenerateDevAddr(dieRelative, p, address);
        m_nandapi_p->SM_SetNandAddr(address, second);
        if (mode == BadBlockMgr::DATA_MODE_COMMON) m_nandapi_p->CopyData2BRAM(data[0], second, words * word_bytes);
        if (pending) {
            collect(pending_page);
            pending = false;
        }
        if (mode == BadBlockMgr::DATA_MODE_COMMON) {
            m_nandapi_p->SM_DataCompareBuff8(compared, second, true);
            pending = true;
            pending_page = p;
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SKT) {
            const int page_result = VerifyPageSet_SM(b, dieRelative, p, data, compared, 1);
            if (result == 0) result = page_result;
        }
        second = !second;
        PageSocketsRestore(mask);
    }
    if (result == 0 && pending) collect(pending_page);
    return result;
}

// ---------------------------------------------------------------- operations

int StdNand::WalkBlocks_SM(std::uint32_t first, std::uint32_t end, int failure, int input, const BlockStep& step)
{
    FlashProgAPI* host = HostOf();
    for (std::uint32_t b = first; b < end; ++b) {
        if (!host->BlockMapGet(1, b)) continue;
        if (host->SysEvtChk()) return 1;
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);
        m_nandapi_p->SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(b)));
        if (input >= 0) m_nandapi_p->SM_SetSwitchMask(2, input);
        for (std::uint32_t d = 0; d < DieCount(); ++d) {
            if (CheckDieExist(static_cast<int>(d), die_index) && SwitchToDie(static_cast<int>(d), die_index) &&
                step(b, die_relative, physical) != 0)
                return failure;
        }
    }
    return 0;
}

int StdNand::Program_SM(ImagePageInfo& window)
{
    const std::uint32_t end = RangeEnd(window, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(window.first_block), static_cast<int>(end - 1));
    if (window.first_block >= end) return 0;

    FlashProgAPI* host = HostOf();
    int result = ResetDevice() ? 6 : 0;
    ChipEnable(true);
    if (host->SysEvtChk()) result = 1;

    const std::uint16_t dropped = *m_nandapi_p->m_GANG_SKT_p;
    (void)dropped;
    m_nandapi_p->SM_Clear();
    m_nandapi_p->SM_SetInterleavedVerify(m_VerifyAfterProg);
    *m_compare_mask_p = m_DataCompMask;

    if (result == 0)
        result = WalkBlocks_SM(window.first_block, end, 6, -1,
                               [&](std::uint32_t b, std::uint32_t* die_relative, std::uint32_t*) {
                                   return ProgramBlock_SM(window, b, die_relative);
                               });
    m_nandapi_p->SM_ResetSwitchMask();
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice()) result = 6;
    return result;
}

int StdNand::Verify_SM(ImagePageInfo& window)
{
    FlashProgAPI* host = HostOf();
    const int* current_op = host->CurrentOpGet();
    const std::uint32_t limit = (current_op && *current_op == 13) ? m_bb_mgr_p->NumBlocksReadGet()
                                                                  : m_bb_mgr_p->NumBlocksProgGet();
    const std::uint32_t end = RangeEnd(window, limit);
    const std::uint32_t pages = m_PagesPerBlk / m_VerifyLevelDiv;
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(window.first_block), static_cast<int>(end - 1));
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
    if (window.first_block >= end) return 0;
    if (m_VerifyAfterProg && current_op && *current_op == 10) {
        // The program run compared every page as it wrote it.
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }

    int result = ResetDevice() ? 11 : 0;
    if (host->SysEvtChk()) result = 1;
    const std::uint16_t dropped = *m_nandapi_p->m_GANG_SKT_p;
    (void)dropped;
    ChipEnable(true);
    m_nandapi_p->SM_Clear();
    m_nandapi_p->SM_SetSwitchMask(2, 1);
    *m_compare_mask_p = m_DataCompMask;

    if (result == 0)
        result = WalkBlocks_SM(window.first_block, end, 11, 1,
                               [&](std::uint32_t b, std::uint32_t* die_relative, std::uint32_t*) {
                                   return VerifyBlock_SM(window, b, die_relative);
                               });
    m_nandapi_p->SM_ResetSwitchMask();
    if (ResetDevice()) result = 11;
    return result;
}

int StdNand::BlankCheck_SM()
{
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const std::uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
    BlankCheckWindow selection(*this);
    const std::uint32_t pages = m_PagesPerBlk / m_VerifyLevelDiv;
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));
    const std::uint32_t words = m_PageSize + m_SpareSize;

    FlashProgAPI* host = HostOf();
    if (ResetDevice()) return 3;
    if (host->SysEvtChk()) return 1;

    auto set_up = [&] {
        const std::uint16_t dropped = *m_nandapi_p->m_GANG_SKT_p;
        (void)dropped;
        ChipEnable(true);
        m_nandapi_p->SM_Clear();
        m_nandapi_p->SM_SetSwitchMask(2, 1);
        *m_compare_mask_p = m_DataCompMask;
    };
    set_up();
    std::uint8_t* erased = PageBufferGet(0xFF);
    m_nandapi_p->CopyData2BRAM(erased, false, m_FullPageBytes);
    host->Free(erased);
    set_up();

    int result = 0;
    for (std::uint32_t b = 0; b < end && result == 0; ++b) {
        if (!host->BlockMapGet(1, b)) continue;
        if (host->SysEvtChk()) {
            result = 1;
            break;
        }
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);
        if (!selection.SelectSockets(b)) continue;
        const std::uint8_t placed = PlacedSocketsSelect();
        for (std::uint32_t d = 0; placed && d < DieCount() && result == 0; ++d) {
            if (!CheckDieExist(static_cast<int>(d), die_index) || !SwitchToDie(static_cast<int>(d), die_index))
                continue;
            for (std::uint32_t p = 0; p < pages && result == 0; ++p) {
                std::uint32_t address[5];
                GenerateDevAddr(die_relative, p, address);
                m_nandapi_p->SM_SetNandAddr(address, false);
                m_nandapi_p->SM_DataCompareBuff8(words, false, true);
                const std::uint8_t r = m_nandapi_p->SM_VerData_GetResult();
                if (!r) continue;
                dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(b), static_cast<int>(p));
                if (MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, FoldResultByte(r), DeviceAddrCompute(b, p),
                               0xFFFF) == 0)
                    result = 3;
            }
        }
        PageSocketsRestore(placed);
        selection.Restore();
    }
    m_nandapi_p->SM_ResetSwitchMask();
    if (ResetDevice()) result = 3;
    return result;
}
