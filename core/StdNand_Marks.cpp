// First-program writers: marks of newly found bad blocks, zero fill and the
// scheme-88 mark pattern on bad blocks, and the scheme's pre-programmed blocks.
#include <cstring>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

void StdNand::CheckBlockInDevice(std::uint32_t b)
{
    if (b >= m_DevBlocks) ExcErrorMsg(32, __LINE__, "stdnand", "assert failed: nBlockNum<m_DevBlocks");
}

void StdNand::WriteNewBadBlocks()
{
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");

    std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    // A mark page count beyond the block would write into the next block.
    std::uint32_t pages = m_MarkPages > 0 ? static_cast<std::uint32_t>(m_MarkPages) : 0;
    if (pages > m_PagesPerBlk) pages = m_PagesPerBlk;

    for (int s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || !m_MarkBadList[s]) continue;
        for (int k = 0; k < m_MarkBadCount[s]; ++k) {
            std::uint32_t b = m_MarkBadList[s][k];
            CheckBlockInDevice(b);
            if (m_ScanTimeTable_p && (m_ScanTimeTable_p[b] & (1u << s))) continue;
            dbgprintf("DUT%d-%d, ", s, static_cast<int>(b));
            std::uint32_t die_relative[4], die_index[4];
            BlockNumTranslate(b, nullptr, die_relative, die_index);
            for (std::uint32_t d = 0; d < DieCount(); ++d) {
                if (!CheckDieExist(d, die_index) || !SwitchToDie(d, die_index)) continue;
                for (std::uint32_t p = 0; p < pages; ++p) {
                    bool disabled[4];
                    ChipEnable(false);
                    DisableAllDutsExcept(s, disabled);
                    ChipEnable(true);
                    if (BlkAddSet(0x80, false, b, die_relative, p, m_devparms_p->prog_poll_count, false) == 0) {
                        PageProgramGang(m_MarkPage_p, m_FullPageWords);
                        CommandCycle(0x10);
                        cpu::SpinLoop(10);
                        BusyWait(static_cast<int>(m_devparms_p->prog_poll_count), AlgorithmTypes::DEV_OP_PROGRAM,
                                 (b << 12) | p, true);
                    }
                    ChipEnable(false);
                    EnableDutsExcept(s, disabled);
                    ChipEnable(true);
                }
            }
        }
    }
    dbgprintf("\n");
    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
}

std::uint8_t* StdNand::PageBufferGet(std::uint8_t fill)
{
    auto* buffer = static_cast<std::uint8_t*>(HostOf()->Malloc(m_FullPageBytes));
    if (!buffer) Raise(553, __LINE__, "No Enough Memory!");
    std::memset(buffer, fill, m_FullPageBytes);
    return buffer;
}

void StdNand::ForEachBadBlock(const std::function<void(std::uint32_t, std::uint32_t*)>& step)
{
    for (std::uint32_t d = 0; d < DieCount(); ++d) {
        SwitchToDie(static_cast<int>(d), nullptr);
        for (std::uint32_t b = m_DieInfo_p[d].first_block; b <= m_DieInfo_p[d].last_block && b < m_DevBlocks; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            std::uint32_t die_relative[4];
            BlockNumTranslate(b, nullptr, die_relative, nullptr);
            step(b, die_relative);
        }
    }
}

void StdNand::FillBadBlock()
{
    std::uint8_t* zeros = PageBufferGet(0x00);
    ForEachBadBlock([&](std::uint32_t b, std::uint32_t* die_relative) {
        if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
            // Not waited for here: the next command's busy wait covers the erase.
            BlkAddSet(0x60, false, b, die_relative, 0, static_cast<int>(m_read_timeout), true);
            CommandCycle(0xD0);
            cpu::SpinLoop(100);
        }
        for (int s = 0; s < 4; ++s) {
            if (!IsBlockBad(s, b)) continue;
            for (int page = 0; page < 2; ++page) {
                PageProgramDut(s, b, die_relative, page, zeros, m_FullPageWords);
                ChipEnable(false);
                ChipEnable(true);
            }
        }
    });
    HostOf()->Free(zeros);
}

void StdNand::MarkBadBlock()
{
    if (m_PageSize != 2048) Raise(552, __LINE__, "MarkBadBlock() can only run with large page device!");

    std::uint8_t* pattern = PageBufferGet(0xFF);
    // Byte 5 of each 16-byte quarter of the spare area.
    std::uint32_t spare_start = m_PageSize * (m_DataWidth / 8);
    for (std::uint32_t quarter = 0; quarter < 4; ++quarter) {
        std::uint32_t k = spare_start + 16 * quarter + 5;
        if (k < m_FullPageBytes) pattern[k] = 0x00;
    }
    ForEachBadBlock([&](std::uint32_t b, std::uint32_t* die_relative) {
        for (int s = 0; s < 4; ++s) {
            if (!IsBlockBad(s, b)) continue;
            for (std::uint32_t page = 0; page < m_PagesPerBlk; ++page)
                PageProgramDut(s, b, die_relative, static_cast<int>(page), pattern, m_FullPageWords);
            ChipEnable(true);
        }
    });
    HostOf()->Free(pattern);
    ResetDevice();
    ChipEnable(true);
}

std::uint64_t StdNand::SectorImageOffset(std::uint32_t j)
{
    if (!m_devsectors_p || j >= sizeof(m_devsectors_p->sector) / sizeof(m_devsectors_p->sector[0]))
        Raise(552, __LINE__, "ImageBufGet Failed");
    std::uint64_t first_unit = m_devsectors_p->sector[j].first_byte;
    if (m_DataWidth % 8 == 0) return first_unit * (m_DataWidth / 8);
    dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
    return (first_unit * m_DataWidth) >> 3;
}

int StdNand::PreProgVeriBlocks()
{
    if (m_bb_mgr_p->GetNumBlocksPreProg() <= 0) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);

    FlashProgAPI* host = HostOf();
    std::uint32_t block_bytes = BlockBytes();
    auto* buffer = static_cast<std::uint8_t*>(host->Malloc(block_bytes));
    if (!buffer) Raise(553, __LINE__, "No Enough Memory!");
    ImagePageInfo window{};
    window.beg_data_p = buffer;
    window.end_data_p = buffer + block_bytes;
    window.num_blocks = 1;
    window.src_kind = 0;
    window.stream_offset = ~std::uint64_t{0};

    int result = 0;
    m_ProgPending = false;  // the device was reset before the first-program duties
    for (int i = 0; result == 0 && i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        std::uint32_t physical[4] = {0, 0, 0, 0};
        std::uint32_t j = m_bb_mgr_p->GetPreProgBlock(i, physical);
        if (j < m_ImageBlocks) {
            if (!host->BlockMapGet(1, j)) continue;
            std::uint64_t offset = SectorImageOffset(j);
            if (host->ImageBufGet(offset, &window, block_bytes) < block_bytes) {
                host->Free(buffer);
                Raise(552, __LINE__, "ImageBufGet Failed");
            }
            host->BlockMapSet(1, j, false);
            if (m_PreProgFlags_p) m_PreProgFlags_p[i] = 1;
        } else {
            std::memset(buffer, 0xFF, block_bytes);
            j = m_DevBlocks - 1;
        }
        if (host->SysEvtChk()) {
            // Not written: the block goes back to the program map, so the next
            // Program, which runs these duties again, writes it.
            if (m_PreProgFlags_p && m_PreProgFlags_p[i]) {
                host->BlockMapSet(1, j, true);
                m_PreProgFlags_p[i] = 0;
            }
            result = 1;
            break;
        }
        window.first_block = j;
        window.data_offset = j * block_bytes;
        std::uint32_t die_relative[4], die_index[4];
        BlockNumTranslate(0xFFFFFFFF, physical, die_relative, die_index);
        SetChipECC(QueryExpOnChipECCState(j));
        for (std::uint32_t d = 0; result == 0 && d < DieCount(); ++d) {
            if (!CheckDieExist(d, die_index) || !SwitchToDie(d, die_index)) continue;
            if (ProgramBlock_Std(window, j, die_relative) != 0)
                result = 6;
            else if (VerifyBlock_Std(window, j, die_relative) != 0)
                result = 11;
        }
    }
    host->Free(buffer);
    if (result != 0) return result;

    result = ProgStatusCheck();
    if (result != 0) return result;
    SwitchToDie(0, nullptr);
    if (ResetDevice()) return 6;
    ChipEnable(true);
    return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore()
{
    if (!m_PreProgFlags_p) return;
    FlashProgAPI* host = HostOf();
    for (int i = 0; i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        std::uint32_t scratch[4] = {0, 0, 0, 0};
        std::uint32_t j = m_bb_mgr_p->GetPreProgBlock(i, scratch);
        if (j < m_ImageBlocks && m_PreProgFlags_p[i]) {
            host->BlockMapSet(1, j, true);
            m_PreProgFlags_p[i] = 0;
        }
    }
}
