// Program: the first-program duties of a power cycle, then the image window
// written block by block on every active socket.
#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

bool StdNand::UseStdPath() const
{
    // Bit 0x4 of flags_3 forces the standard path even where the speed-up is installed.
    return (m_devparms_p->flags_3 & 0x4) || !m_nandapi_p->SpeedUpInstalled();
}

int StdNand::Program(ImagePageInfo& window)
{
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    // Bit 0 is sampled once here and cleared only at the end, so an early return from the reset or
    // from PreProgVeriBlocks() leaves the first-program duties due again on the next call.
    bool first_program = m_PowerUpFlags & 1;
    if (first_program && m_MarkBadAnswer == 0) WriteNewBadBlocks();

    if (ResetDevice()) return 6;
    ChipEnable(true);

    if (first_program) {
        std::uint32_t fill = 0;
        HostOf()->SFValueGet("Fill bad block with zero", &fill);
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();

        std::uint32_t type = 1;
        HostOf()->SFValueGet("Bad block handling type", &type);
        if (type == 88) MarkBadBlock();

        int result = PreProgVeriBlocks();
        if (result != 0) return result;
    }

    int result;
    if (UseStdPath())
        result = Program_Std(window);
    else
        result = ProgramAccelerated(window);

    if (result == 0 && m_otp_info_p) result = ProgramOTP(window);
    // A failed final reset turns success into 6 but does not replace an earlier error code.
    if (result == 0 && ResetDevice()) result = 6;
    m_PowerUpFlags &= static_cast<std::uint8_t>(~1u);
    return result;
}

int StdNand::Program_Std(ImagePageInfo& window)
{
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(window.first_block),
              static_cast<int>(window.first_block + window.num_blocks - 1));
    std::uint32_t end = window.first_block + window.num_blocks;
    std::uint32_t prog_blocks = m_bb_mgr_p->NumBlocksProgGet();
    // The window is clipped to the blocks that can be programmed: first 1000, count 100 and a
    // limit of 1004 give blocks 1000 to 1003.
    if (prog_blocks < end) end = prog_blocks;

    int result = 0;
    if (ResetDevice()) result = 6;
    ChipEnable(true);
    m_ProgCompleted = false;
    m_ProgPending = false;

    if (result == 0) {
        result = WalkLogicalBlocks(window.first_block, end, 1, true, 6,
                                   [&](std::uint32_t b, std::uint32_t* die_relative, std::uint32_t*) {
                                       return ProgramBlock_Std(window, b, die_relative);
                                   });
    }
    if (result == 0) result = ProgStatusCheck();
    m_ProgPending = false;
    if (ResetDevice()) result = 6;
    // Set only when every step and the closing reset succeeded; CheckImageBadBlkmark() then skips
    // its test of the image.
    if (result == 0) m_ProgCompleted = true;
    return result;
}

// Shared by Program_Std() and EraseUsingBBM(). The map argument picks the block map to consult,
// and failure is the code returned as soon as a step answers nonzero. A system event ends the walk
// with 1 instead, so callers can tell a stop from a device failure.
int StdNand::WalkLogicalBlocks(std::uint32_t first, std::uint32_t end, int map, bool chip_ecc, int failure,
                               const BlockStep& step)
{
    FlashProgAPI* host = HostOf();
    for (std::uint32_t b = first; b < end; ++b) {
        if (!host->BlockMapGet(map, b + static_cast<std::uint32_t>(m_start_block))) continue;
        if (host->SysEvtChk()) return 1;
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);
        if (chip_ecc) SetChipECC(QueryExpOnChipECCState(static_cast<int>(b)));
        for (std::uint32_t d = 0; d < DieCount(); ++d) {
            // Evaluated left to right: a die that does not exist is never selected, and the step
            // runs only on a die that was.
            if (CheckDieExist(static_cast<int>(d), die_index) && SwitchToDie(static_cast<int>(d), die_index) &&
                step(b, die_relative, physical) != 0)
                return failure;
        }
    }
    return 0;
}
