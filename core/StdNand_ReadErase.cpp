// Read and erase (always the standard path) and the protection operations,
// which have nothing to do on this device.
#include <cstring>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

int StdNand::Read(ImagePageInfo& window)
{
    RequireInitialized(__LINE__);
    std::uint32_t end = window.first_block + window.num_blocks;
    std::uint32_t read_blocks = m_bb_mgr_p->NumBlocksReadGet();
    // Blocks past the scheme's read limit are dropped from the window without an error, and their
    // part of the image is not written here.
    if (read_blocks < end) end = read_blocks;
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(window.first_block), static_cast<int>(end - 1));
    m_ReadDone = true;
    SwitchToDie(0, nullptr);
    ChipEnable(true);

    FlashProgAPI* host = HostOf();
    std::uint16_t read_dut = 0;
    LM_Phapi::ActiveReadDUTGet(&read_dut);
    // Turns the 1-based DUT number into an index for physical[]: 1 becomes 0 and 4 becomes 3. The
    // mask keeps the index within the four entries whatever number comes back.
    read_dut = static_cast<std::uint16_t>((read_dut - 1) & 3);
    std::uint32_t bytes_per_word = m_DataWidth / 8;

    int result = 0;
    for (std::uint32_t b = window.first_block; result == 0 && b < end; ++b) {
        if (host->SysEvtChk()) {
            result = 1;
            break;
        }
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);
        for (std::uint32_t d = 0; result == 0 && d < DieCount(); ++d) {
            if (!CheckDieExist(d, die_index) || !SwitchToDie(d, die_index)) continue;
            for (std::uint32_t p = 0; result == 0 && p < m_PagesPerBlk; ++p) {
                std::uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
                std::uint8_t* out = nullptr;
                m_bb_mgr_p->PageDataGetRead(b, p, out, window);
                // A null pointer means there is no place for this page in the image, so the page
                // is skipped before any bus traffic.
                if (!out) continue;
                // A block the scheme places outside the device holds nothing: read as erased.
                if (physical[read_dut] >= m_DevBlocks) {
                    std::memset(out, 0xFF, words * bytes_per_word);
                    continue;
                }
                // The notifications bracket the bus work of the page: 1 before it and 2 after it,
                // also when the read failed. The closing reset is bracketed the same way, so keep
                // the pairs together when adding an exit.
                host->ReadPageNotify(1);
                bool read_failed = PageReadStd(b, die_relative, p) != 0;
                host->ReadPageNotify(2);
                if (read_failed) {
                    // The break leaves the page loop, and the nonzero result then stops the die
                    // and block loops through their conditions.
                    result = 12;
                    break;
                }
                hw::Port16 port = m_nandapi_p->m_SINGLE_SKT_p;
                if (bytes_per_word == 1) {
                    for (std::uint32_t k = 0; k < words; ++k) out[k] = static_cast<std::uint8_t>(*port);
                } else {
                    // The bus word in the target's memory order, high byte first.
                    for (std::uint32_t k = 0; k < words; ++k) {
                        // A bus word of 0x1234 is stored as 0x12, 0x34. CheckImageBadBlkmark()
                        // relies on the same order when it looks for the high or low byte of a
                        // mark.
                        std::uint16_t w = *port;
                        out[2 * k] = static_cast<std::uint8_t>(w >> 8);
                        out[2 * k + 1] = static_cast<std::uint8_t>(w);
                    }
                }
            }
        }
    }
    if (result == 0 && m_otp_info_p) result = ReadOTP(window);
    host->ReadPageNotify(1);
    if (ResetDevice()) result = 12;
    host->ReadPageNotify(2);
    // Announced only after the blocks, the OTP area and the final reset all succeeded, so a
    // partial image is not reported as new data.
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

int StdNand::Erase()
{
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    if ((m_devparms_p->flags_3 & 0x1) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

// Walks device blocks die by die, taking the range of each die from m_DieInfo_p with both ends
// included. Unlike EraseUsingBBM() it does not go through the scheme's placement, so it has to
// hold off bad blocks itself.
int StdNand::EraseFullDevice()
{
    dbgprintf("StdNand::EraseFullDevice()\n");
    std::uint32_t prog_blocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipEnable(false);
    FlashProgAPI* host = HostOf();

    int result = 0;
    for (std::uint32_t d = 0; result == 0 && d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t b = m_DieInfo_p[d].first_block; result == 0 && b <= m_DieInfo_p[d].last_block; ++b) {
            // The block map is consulted only below the programmable limit. Blocks at or above it
            // are erased whatever the map says.
            if (b < prog_blocks && !host->BlockMapGet(0, b + static_cast<std::uint32_t>(m_start_block))) continue;
            if (host->SysEvtChk()) {
                result = 1;
                break;
            }
            // Bad blocks stay as the maker marked them, except under "None".
            std::uint8_t held_off = 0;
            if (m_BBHandlingType != 0) {
                for (int i = 0; i < 4; ++i) {
                    std::uint8_t socket = static_cast<std::uint8_t>(BadBlockMgr::SocketNumChange(i + 1));
                    // Only sockets in state 1 are switched to 4 and remembered in held_off. The
                    // loop after the erase can therefore put back 1 without enabling a socket that
                    // was already out of the run.
                    if (IsBlockBad(i, b) && host->SocketStateGet(socket) == 1) {
                        held_off = static_cast<std::uint8_t>(held_off | (1u << i));
                        host->SocketStateSet(4, socket);
                    }
                }
            }
            std::uint32_t die_relative[4];
            BlockNumTranslate(b, nullptr, die_relative, nullptr);
            std::uint32_t physical[4] = {b, b, b, b};
            if (EraseBlock(b, die_relative, physical) != 0 && held_off == 0) result = 10;
            for (int i = 0; i < 4; ++i) {
                if (held_off & (1u << i))
                    host->SocketStateSet(1, static_cast<std::uint8_t>(BadBlockMgr::SocketNumChange(i + 1)));
            }
        }
    }
    // With this flag the device is reset once, here; without it EraseBlock() resets the die after
    // each block.
    if ((m_devparms_p->flags_2 & 0x8) && ResetDevice()) result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

int StdNand::EraseUsingBBM()
{
    dbgprintf("StdNand::EraseUsingBBM()\n");
    std::uint32_t prog_blocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipEnable(true);
    // Bad blocks are not held off: the scheme's translation decides where the
    // erase goes, and a socket on which it places the block nowhere is left out.
    int result = WalkLogicalBlocks(0, prog_blocks, 0, false, 10,
                                   [&](std::uint32_t l, std::uint32_t* die_relative, std::uint32_t* physical) {
                                       // The mask says on which sockets the block has a place.
                                       // With none, the erase is skipped and counts as success;
                                       // the mask is handed back in either case, so the sockets
                                       // are restored before the walk looks at the answer.
                                       std::uint8_t placed = PlacedSocketsSelect();
                                       int answer = placed ? EraseBlock(l, die_relative, physical) : 0;
                                       PageSocketsRestore(placed);
                                       return answer;
                                   });
    if ((m_devparms_p->flags_2 & 0x8) && ResetDevice()) result = 10;
    return result;
}

int StdNand::EraseBlock(std::uint32_t l, std::uint32_t* dieRelative, std::uint32_t* physical)
{
    ChipEnable(false);
    ChipEnable(true);
    if (BlkAddSet(0x60, false, l, dieRelative, 0, m_read_timeout, true) != 0) return 10;
    // 0x60 with the row address only loads the block; 0xD0 starts the erase, and 0x70 then
    // switches the output to the status register for the polling below.
    CommandCycle(0xD0);
    cpu::SpinLoop(10);
    CommandCycle(0x70);

    // Mask bits that are set are left out of the compare. With a ready bit of 0x40 the expected
    // value is 0xC0 and the mask 0xFF3E, so only bits 7, 6 and 0 count: not write-protected,
    // ready, and no failure.
    std::uint16_t expected = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    *m_compare_data_p = expected;
    *m_compare_mask_p = static_cast<std::uint16_t>(~(m_ReadyBit | 0x81));
    std::uint16_t word = 0;
    std::uint32_t polls = m_devparms_p->erase_poll_count;
    for (std::uint32_t n = 0; n < polls; ++n) {
        word = *m_nandapi_p->m_GANG_SKT_p;
        // The gang port gives zero once no socket differs from the expected status, so one read
        // polls all sockets together.
        if (word == 0) break;
        cpu::SpinLoop(100);
    }
    if (word != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
                  "DUT3=#%d, DUT4=#%d\n",
                  static_cast<int>(l), static_cast<int>(physical[0]), static_cast<int>(physical[1]),
                  static_cast<int>(physical[2]), static_cast<int>(physical[3]));
        // A zero answer from MisCompare() ends the erase with 10; otherwise the block goes on to
        // the reset below and the run continues.
        if (MisCompare(AlgorithmTypes::DEV_OP_ERASE, word & 0xFF, l << 12, expected) == 0) return 10;
    }
    if (!(m_devparms_p->flags_2 & 0x8) && ResetDie()) return 10;
    return 0;
}

int StdNand::Protect()
{
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::VerifySecProt()
{
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::ReadSecProt()
{
    SwitchToDie(0, nullptr);
    return 0;
}
