// Verify and blank check on the standard path.
#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

// Compares programmed blocks with the image and checks that blocks are erased, on either the
// standard or the accelerated path. Both entry points start at die 0 and go on to the OTP area
// only after the main check has passed. The standard blank check narrows the socket selection
// block by block and widens it again before the next one. A failed device reset turns a pass into
// an error, 11 for verify and 3 for blank check.
int StdNand::Verify(ImagePageInfo& window)
{
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    int result;
    if (UseStdPath())
        result = Verify_Std(window);
    else
        result = VerifyAccelerated(window);
    if (result == 0 && m_otp_info_p) result = VerifyOTP(window);
    if (result == 0 && ResetDevice()) result = 11;
    return result;
}

int StdNand::Verify_Std(ImagePageInfo& window)
{
    dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(window.first_block),
              static_cast<int>(window.first_block + window.num_blocks - 1));
    FlashProgAPI* host = HostOf();
    int* current_op = host->CurrentOpGet();
    std::uint32_t limit = (current_op && *current_op == 13) ? m_bb_mgr_p->NumBlocksReadGet()
                                                            : m_bb_mgr_p->NumBlocksProgGet();
    // The end is exclusive and cut to the manager's limit: first block 10 with 5 blocks ends at
    // 15, or at 12 if the limit is 12.
    std::uint32_t end = window.first_block + window.num_blocks;
    if (limit < end) end = limit;

    ChipEnable(true);
    int result = WalkLogicalBlocks(window.first_block, end, 1, true, 11,
                                   [&](std::uint32_t b, std::uint32_t* die_relative, std::uint32_t*) {
                                       return VerifyBlock_Std(window, b, die_relative);
                                   });
    // The reset runs even after a failed walk, and its own failure replaces the walk's result.
    if (ResetDevice()) result = 11;
    return result;
}

int StdNand::BlankCheck()
{
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    int result;
    if (UseStdPath())
        result = BlankCheck_Std();
    else
        result = BlankCheck_SM();
    if (result != 0) return result;
    if (m_otp_info_p) {
        result = BlankCheckOTP();
        if (result != 0) return result;
    }
    return ResetDevice() ? 3 : 0;
}

StdNand::BlankCheckWindow::BlankCheckWindow(StdNand& engine) : m_engine(engine), m_buffer(nullptr), m_window{}
{
    // Leaving here keeps the buffer null, which SelectSockets takes as no narrowing and the
    // destructor as nothing to free.
    if (!engine.m_bb_mgr_p->BBMDisturbBlankCheck()) return;
    FlashProgAPI* host = engine.HostOf();
    m_buffer = static_cast<std::uint8_t*>(host->Malloc(2 * engine.m_FullPageBytes));
    if (!m_buffer) engine.Raise(553, __LINE__, "No Enough Memory!");
    m_window.beg_data_p = m_buffer;
    m_window.end_data_p = m_buffer + engine.BlockBytes();
    m_window.num_blocks = 1;
    m_window.src_kind = 0;
    m_window.stream_offset = ~std::uint64_t{0};
}

StdNand::BlankCheckWindow::~BlankCheckWindow()
{
    if (m_buffer) m_engine.HostOf()->Free(m_buffer);
}

// Returns false when the block is to be skipped altogether. A mask of 0xFF keeps the selection as
// it is, 0 skips the block, and a mask such as 0x05 narrows the selection until Restore.
bool StdNand::BlankCheckWindow::SelectSockets(std::uint32_t b)
{
    m_narrowed = false;
    if (!m_buffer) return true;
    m_window.first_block = b;
    m_window.data_offset = b * m_engine.BlockBytes();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_engine.m_bb_mgr_p->PageDataGet(b, 0, mode, data, m_window);
    std::uint8_t mask = m_engine.CheckDutlife(mode, data);
    if (mask == 0xFF) return true;
    if (mask == 0) return false;
    // Set before the selection is tried, because Restore does nothing without it and a failed
    // attempt must be undone too.
    m_narrowed = true;
    if (!m_engine.SetDutsState(mask)) {
        Restore();
        return false;
    }
    return true;
}

void StdNand::BlankCheckWindow::Restore()
{
    if (m_narrowed) m_engine.SetDutsState(0xFF);
    m_narrowed = false;
}

int StdNand::BlankCheck_Std()
{
    dbgprintf("StdNand::BlankCheck_Std()\n");
    BlankCheckWindow selection(*this);
    std::uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
    std::uint32_t words = m_PageSize + m_SpareSize;
    SwitchToDie(0, nullptr);
    ChipEnable(true);

    FlashProgAPI* host = HostOf();
    int result = 0;
    for (std::uint32_t b = 0; result == 0 && b < end; ++b) {
        if (!host->BlockMapGet(1, b + static_cast<std::uint32_t>(m_start_block))) continue;
        if (host->SysEvtChk()) {
            result = 1;
            break;
        }
        // Translated first: a socket on which the block has no place is left out.
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);
        // This skip needs no Restore, since a false return leaves no narrowing behind.
        if (!selection.SelectSockets(b)) continue;
        std::uint8_t placed = PlacedSocketsSelect();
        for (std::uint32_t d = 0; placed && result == 0 && d < DieCount(); ++d) {
            if (!CheckDieExist(d, die_index) || !SwitchToDie(d, die_index)) continue;
            for (std::uint32_t p = 0; result == 0 && p < m_PagesPerBlk; ++p) {
                if (PageReadStd(b, die_relative, p) != 0) {
                    result = 3;
                    break;
                }
                *m_compare_mask_p = m_DataCompMask;
                *m_compare_data_p = 0xFFFF;
                for (std::uint32_t k = 0; k < words; ++k) {
                    std::uint16_t f = *m_nandapi_p->m_GANG_SKT_p;
                    // A zero word needs no handling. For a nonzero one MisCompare decides: only
                    // its return of 0 ends the check with 3, otherwise the page goes on.
                    if (f != 0 && MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, f & 0xFF,
                                             ((b << 12) | p) + k, 0xFFFF) == 0) {
                        result = 3;
                        break;
                    }
                }
            }
        }
        // Failures above only break out of the loops, so both selections are undone here, the
        // later one first.
        PageSocketsRestore(placed);
        selection.Restore();
    }
    // Also reached after a system event, where a failed reset changes the result from 1 to 3.
    if (ResetDevice()) result = 3;
    return result;
}
