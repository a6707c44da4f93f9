// The bad-block scan (factory marks, the scheme's page check or its table),
// the special mark-table compare and the check of marks in the image.
#include <cstdio>
#include <cstring>
#include <string>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

const char kFile[] = "stdnand";

// The mark kinds of a special table: the compare mask of each code.
bool IsMarkCode(std::uint16_t code) { return code >= 1 && code <= 6; }

// Set bits are ignored by the compare hardware. Codes 1 and 2 therefore test the whole word, 3 and
// 4 the low byte, 5 and 6 the high byte. Odd and even codes differ only in how
// SpecialBBmarkCompare() combines them.
std::uint16_t MaskOfCode(std::uint16_t code)
{
    if (code == 3 || code == 4) return 0xFF00;
    if (code == 5 || code == 6) return 0x00FF;
    return 0;
}

// One read cycle of the gang port whose answer is not needed (a read of
// the register, not just its address).
void SkipWord(hw::Port16 gang)
{
    const std::uint16_t word = *gang;
    static_cast<void>(word);
}

// "1, " for DUT 3 ... "4, " for DUT 0: the socket numbers the user sees.
std::string ShownSockets(std::uint16_t mask)
{
    // A mask of 0x9 gives "1, 4, ": DUT 3 is shown first as socket 1 and DUT 0 last as socket 4.
    // The trailing comma stays in the text.
    std::string text;
    for (int dut = 3; dut >= 0; --dut)
        if (mask & (1u << dut)) text += std::to_string(4 - dut) + ", ";
    return text;
}

}  // namespace

// Entry 0 marks the first spare word; 15 ends the table.
std::uint16_t default_BBmark_16bitsmallpage[33] = {2, 0, 0, 0, 0, 0, 15};

// When this is true the mark is found by walking a table from the first spare word, so
// ScanFactoryMarks() leaves m_BadBlkmarkOffset out of the column address.
bool StdNand::UsesMarkTable()
{
    return m_bb_mgr_p->HasSpecialBBmark() != 0 || (m_DataWidth == 16 && m_PageSize < 1024);
}

// Compares two ID words on all sockets at once, the second against the current die, so
// SwitchToDie() must come first. True means the scan may go on: either the words matched or
// MisCompare() answered nonzero for the sockets that differed.
bool StdNand::ScanIDCheck(std::uint32_t block)
{
    const DEVPARMS& d = *m_devparms_p;
    int sends = (d.flags_3 & 0x2) ? 2 : 1;
    for (int i = 0; i < sends; ++i) {
        CommandCycle(0x90);
        AddressCycle(0x00);
    }
    *m_compare_mask_p = m_DataCompMask;
    std::uint16_t expected = d.id_word_1;
    *m_compare_data_p = expected;
    // Each of the low four bits stands for a socket whose word differs. The second word is read
    // only if the first matched everywhere, which keeps expected in step with the word that
    // failed.
    std::uint16_t mask = *m_nandapi_p->m_GANG_SKT_p & 0xF;
    if (!mask) {
        expected = m_DieIdWord2;  // the current die's (SwitchToDie keeps it)
        *m_compare_data_p = expected;
        mask = *m_nandapi_p->m_GANG_SKT_p & 0xF;
    }
    if (!mask) return true;
    char text[120];
    std::snprintf(text, sizeof text, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                  static_cast<int>(block));
    std::string line = text + ShownSockets(mask);
    m_flash_progapi_p->EvtLogPost(line.c_str());
    return MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<std::uint8_t>(mask), 0, expected) != 0;
}

// Chooses between the scheme's own scan and the factory marks. With m_BBDetection at 0, or a mark
// style other than table or page check, the factory scan runs at once. Otherwise the scheme's scan
// runs first, and the factory scan is used only as a fallback.
int StdNand::BadBlockMemUpdate(std::uint8_t* BadBlockInfo_p)
{
    FlashProgAPI* api = m_flash_progapi_p;
    const bool swapped = api->OptionFlagGet(8) != 0;
    api->BBScanStateSet(false);
    cpu::SpinLoop(5000);
    if (ResetDevice()) return 1;
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool factory = true;
    if (m_BBDetection) {
        m_nandapi_p->PinSet(m_pinCE, PIN_LOW);
        if (m_BBMarkStyle == BBMARK_TABLE || m_BBMarkStyle == BBMARK_PAGECHECK) {
            if (m_BBMarkStyle == BBMARK_TABLE)
                ScanTableStyle();
            else
                ScanPageCheckStyle();
            factory = false;
            // The ID checks of the scheme's scan can report mismatches, so the active sockets are
            // looked at before its result is asked for.
            if (LM_Phapi::ActiveDUTMaskGet() == 0) {
                dbgprintf("No active sockets left!\n");
                return EndScan(1);
            }
            if (m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p)) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            } else if (m_BBDetection > 1) {
                // A detection level above 1 allows the fallback: the device is reset and the
                // factory scan fills the table instead. At level 1 the failure is reported for all
                // active sockets and the scan ends with 1.
                api->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
                if (ResetDevice()) return EndScan(1);
                factory = true;
            } else {
                api->EvtLogPost("BB mark style As error met\n");
                MisCompare(AlgorithmTypes::DEV_OP_BBMARK, static_cast<std::uint8_t>(LM_Phapi::ActiveDUTMaskGet()), 0,
                           0);
                return EndScan(1);
            }
        }
    }

    int result = 0;
    if (factory) {
        result = ScanFactoryMarks(BadBlockInfo_p, swapped);
        // Negative values are the abort codes of ScanFactoryMarks(). A result of 1 is not an
        // abort: the scan reached its end with a read timeout on the way, and the final reset is
        // still made.
        if (result < 0) return result == kScanAbortQuiet ? 1 : EndScan(1);
    }
    if (ResetDevice()) result = 1;
    return EndScan(result);
}

// Puts the data compare mask back after the mark masks and reports the scan as over. The result
// passes through unchanged, so callers can return this call directly.
int StdNand::EndScan(int result)
{
    *m_compare_mask_p = m_DataCompMask;
    m_flash_progapi_p->BBScanStateSet(true);
    return result;
}

// Reads the mark pages of every block in every die and stores one byte per block, in which bits 0
// to 3 name the DUTs that show a mark. The table must have room for the last block of the last
// die.
int StdNand::ScanFactoryMarks(std::uint8_t* table, bool swapped)
{
    const DEVPARMS& d = *m_devparms_p;
    NANDHardwareAPI& hw = *m_nandapi_p;
    const bool large_page = (d.flags_1 & 0x11) != 0;
    const bool with_table = UsesMarkTable();
    // Large pages address the spare area through the column, so the page size is added: a page
    // size of 2048 and offset 0 give 0x800, sent as 0x00 and 0x08. Small pages reach the spare
    // area with command 0x50 and need the offset alone.
    const std::uint32_t column = (with_table ? 0 : m_BadBlkmarkOffset) + (large_page ? m_PageSize : 0);
    const std::uint8_t column_bytes[2] = {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column >> 8)};
    int result = 0;
    unsigned marked_pages = 0;

    hw.PinSet(m_pinCE, PIN_LOW);
    for (std::uint32_t die = 0; die < DieCount(); ++die) {
        SwitchToDie(static_cast<int>(die), nullptr);
        for (std::uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block; ++b) {
            if (!m_SafetyIDCheckOff) {
                // On devices with this flag, marks seen since the last check suppress the ID check
                // once. The counter is cleared here, so the check returns with the next block
                // unless that block adds marks too.
                if ((d.flags_3 & 0x2) && marked_pages) {
                    marked_pages = 0;
                } else if (!ScanIDCheck(b)) {
                    return kScanAbort;
                }
            }
            // Despite its name this receives the die-relative numbers, the third output of
            // BlockNumTranslate(); the row address has to count from the start of the selected
            // die.
            std::uint32_t physical[4];
            BlockNumTranslate(b, nullptr, physical, nullptr);
            std::uint8_t block_mask = 0;

            for (int j = 0; j < GetBBMarkPages(static_cast<int>(b)); ++j) {
                const std::uint32_t p = static_cast<std::uint32_t>(GetRealBBMarkPage(static_cast<int>(b), j));
                if (d.flags_2 & 0x40) {
                    hw.PinSet(m_pinCE, PIN_HIGH);
                    hw.PinSet(m_pinCE, PIN_LOW);
                    CommandCycle(0xFF);
                    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_READ, 0, true))
                        return kScanAbortQuiet;
                }
                CommandCycle(large_page ? 0x00 : 0x50);
                if (d.flags_1 & 0x10000) {
                    hw.PinSet(m_pinCE, PIN_HIGH);
                    hw.PinSet(m_pinCE, PIN_LOW);
                }
                SendMarkAddress(column_bytes, physical, p);
                if (large_page) CommandCycle(0x30);
                if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_READ,
                             ((physical[0] << 12) | p) + column, true)) {
                    // A timeout is remembered in the result but leaves only this block's page
                    // loop. The marks gathered so far are stored and the scan moves on to the next
                    // block.
                    result = 1;
                    break;
                }
                cpu::SpinLoop(10);
                if (large_page) {
                    CommandCycle(0x00);
                    if (d.flags_1 & 0x10) CommandCycle(0x30);
                } else {
                    CommandCycle(0x50);
                }

                // With 8-bit marking on a 16-bit bus only one byte is compared: the low byte when
                // swapped, otherwise the high byte. CheckImageBadBlkmark() makes the same choice
                // with option flag 8, so change both together.
                if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking)
                    *m_compare_mask_p = swapped ? 0xFF00 : 0x00FF;
                else
                    *m_compare_mask_p = m_BBMarkCompMask;
                *m_compare_data_p = 0xFFFF;
                // The compare value is all ones, the erased state, so any socket with a zero in an
                // unmasked bit shows up as marked. SpecialBBmarkCompare() may replace that value
                // when a flag type is set.
                hw.SetDataPins(0xFFFF, true);
                const std::uint16_t* special = m_bb_mgr_p->GetSpecialBBmark();
                std::uint16_t mask;
                if (m_bb_mgr_p->HasSpecialBBmark())
                    mask = SpecialBBmarkCompare(special);
                else if (m_DataWidth == 16 && m_PageSize < 1024)
                    mask = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
                else
                    mask = *hw.m_GANG_SKT_p & 0xF;
                *m_compare_mask_p = m_DataCompMask;

                // The pages are combined with OR, so a mark on a single page is enough to make the
                // block bad for that DUT.
                block_mask |= static_cast<std::uint8_t>(mask & 0xF);
                if (mask) {
                    ++marked_pages;
                    for (int s = 0; s < 4; ++s) {
                        if (!(mask & (1u << s))) continue;
                        // Serves the debug trace only. A value of zero is not printed, although
                        // the DUT is already in the block mask.
                        std::uint16_t value = *m_SKT_RD_REG[s];
                        if (m_DataWidth == 8) value &= 0xFF;
                        if (value)
                            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", value,
                                      static_cast<int>(b), static_cast<int>(p), s + 1);
                    }
                }
            }

            // Must run while the block's die is still selected, and touches only the DUTs on which
            // a mark was found.
            if (m_Fill00InitialBB && block_mask) FillMarkPagesWithZeros(b, block_mask);
            table[b] = block_mask;
        }
        SetDutsState(0xFF);
    }
    return result;
}

void StdNand::SendMarkAddress(const std::uint8_t column[2], const std::uint32_t physical[4], std::uint32_t page)
{
    // Column byte(s), then row bytes; the style says how many cycles go out.
    const std::uint32_t style = m_AleStyle;
    if (style > 7) return;
    // Styles 0 and 1 send one column byte, the others two; the remaining cycles are row bytes.
    // Style 0 is 1 + 2, style 1 is 1 + 3, styles 2 and 4 are 2 + 2, and styles 3 and 5 to 7 are 2
    // + 3. A larger style sends nothing.
    const unsigned cycles = style == 0 ? 3 : (style == 1 || style == 2 || style == 4) ? 4 : 5;
    const unsigned column_cycles = style <= 1 ? 1 : 2;
    for (unsigned c = 0; c < cycles; ++c) {
        std::uint16_t words[4];
        for (int s = 0; s < 4; ++s) {
            // The row is worked out per socket because the block may lie elsewhere on each. Block
            // 5 with 64 pages per block and page 1 is row 321, or 0x141, sent low byte first as
            // 0x41, then 0x01.
            std::uint32_t row = physical[s] * m_PagesPerBlk + page;
            words[s] = c < column_cycles ? column[c] : static_cast<std::uint16_t>((row >> (8 * (c - column_cycles))) & 0xFF);
        }
        auto send = [&] { m_nandapi_p->AddrWriteSet(words[0], words[1], words[2], words[3]); };
        if (m_devparms_p->flags_1 & 0x100) {
            // The guard lives until the end of this branch, so interrupts are held off for one
            // address cycle at a time and not for the whole address.
            cpu::InterruptGuard masked;
            send();
        } else {
            send();
        }
    }
}

// Writes zeros over the whole page, spare area included, on each mark page of the block.
// GetRealBBMarkPage() picks the same pages as the scan, so a later scan looks exactly where the
// zeros were put.
void StdNand::FillMarkPagesWithZeros(std::uint32_t block, std::uint8_t duts)
{
    auto* zeros = static_cast<std::uint8_t*>(m_flash_progapi_p->Malloc(m_FullPageBytes));
    if (!zeros) Raise(553, __LINE__, "No enough memory for Fill00 page");
    std::memset(zeros, 0, m_FullPageBytes);
    std::uint32_t blocks[4] = {block, block, block, block};
    for (int s = 0; s < 4; ++s) {
        if (!(duts & (1u << s))) continue;
        for (int j = 0; j < GetBBMarkPages(static_cast<int>(block)); ++j)
            PageProgramDut(s, block, blocks, GetRealBBMarkPage(static_cast<int>(block), j), zeros, m_FullPageWords);
    }
    m_flash_progapi_p->Free(zeros);
}

// Read set-up of a scheme's page (table and page-check styles); false after
// the failure text, which ends what the caller is reading.
bool StdNand::ScanReadSetup(int block, std::uint32_t* physical, int page, bool page_check)
{
    const std::uint32_t b = static_cast<std::uint32_t>(block);
    const std::uint32_t p = static_cast<std::uint32_t>(page);
    if (m_devparms_p->flags_1 & 0x11) {
        if (BlkAddSet(0x00, false, b, physical, p, m_read_timeout, false)) {
            // The two styles name this step differently.
            if (page_check)
                dbgprintf("BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) "
                          "!= 0\n");
            else
                dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                          "m_read_timeout) != 0\n");
            return false;
        }
        // 0x30 starts the transfer from the array into the page register. Data may be clocked out
        // only after the wait, and 0x00 returns the chip to data output without starting another
        // read.
        CommandCycle(0x30);
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_READ, DeviceAddrCompute(b, p), true)) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return false;
        }
        CommandCycle(0x00);
        cpu::SpinLoop(10);
        return true;
    }
    if (BlkAddSet(0x00, true, b, physical, p, m_read_timeout, false)) {
        if (page_check)
            dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
        else
            dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n");
        return false;
    }
    return true;
}

// Reads the pages named by the scheme from all four sockets in parallel and hands them over one
// page at a time. It returns nothing: BadBlockMemUpdate() learns the outcome from
// BB_GetBadBlockInfo().
void StdNand::ScanTableStyle()
{
    FlashProgAPI* api = m_flash_progapi_p;
    std::uint16_t* pages[4] = {nullptr, nullptr, nullptr, nullptr};
    for (auto& page : pages) {
        // Two bytes per word are reserved even for an 8-bit device, because the read-back
        // registers are stored as 16-bit values.
        page = static_cast<std::uint16_t*>(api->Malloc(m_FullPageWords * 2));
        if (!page) {
            // The array starts out as null pointers, so this frees just the buffers obtained
            // before the failure.
            for (auto* q : pages)
                if (q) api->Free(q);
            Raise(553, __LINE__, "No enough memory allocated\n");
        }
    }
    hw::Reg16 read_back[4];
    for (int s = 0; s < 4; ++s) read_back[s] = hw::Reg16(api->HwResourceGet(13 + s));

    // The device's total page count caps the walk, whatever number of pages the scheme reports.
    const std::uint32_t limit = m_PagesPerBlk * m_DevBlocks;
    for (int i = 0; static_cast<std::uint32_t>(i) < limit && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0, page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        std::uint32_t physical[4], die[4];
        BlockNumTranslate(static_cast<std::uint32_t>(block), nullptr, physical, die);
        SwitchToDie(static_cast<int>(die[0]), nullptr);
        if (!m_SafetyIDCheckOff && !ScanIDCheck(static_cast<std::uint32_t>(block))) break;
        SwitchToDie(static_cast<int>(die[0]), nullptr);
        if (!ScanReadSetup(block, physical, page, false)) break;
        for (std::uint32_t k = 0; k < m_FullPageWords; ++k) {
            m_nandapi_p->SetDataPins(0xFFFF, true);
            // This one gang read clocks the word out of all sockets; the read-back registers are
            // then picked up one by one. Without it the loop would not advance through the page.
            SkipWord(m_nandapi_p->m_GANG_SKT_p);
            for (int s = 0; s < 4; ++s) pages[s][k] = *read_back[s];
        }
        // Zero from the scheme ends the walk before the remaining pages are read.
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, pages) == 0) break;
    }
    for (auto* q : pages) api->Free(q);
}

// The scheme supplies an expected value and a mask for each word, and the hardware does the
// comparing. Only the differences are stored, so one result buffer serves all sockets, where
// ScanTableStyle() needs a page for each.
void StdNand::ScanPageCheckStyle()
{
    FlashProgAPI* api = m_flash_progapi_p;
    const std::uint32_t bytes = m_FullPageWords * 2;
    auto* expected = static_cast<std::uint16_t*>(api->Malloc(bytes));
    if (!expected) Raise(553, __LINE__, "NO enough memory for pcompdata\n");
    auto* masks = static_cast<std::uint16_t*>(api->Malloc(bytes));
    if (!masks) {
        // Each failed allocation releases the earlier buffers before raising, since the frees at
        // the end would not be reached.
        api->Free(expected);
        Raise(553, __LINE__, "NO enough memory for pcompmask\n");
    }
    auto* results = static_cast<std::uint16_t*>(api->Malloc(bytes));
    if (!results) {
        api->Free(masks);
        api->Free(expected);
        Raise(553, __LINE__, "NO enough memory for pcompresult\n");
    }

    const DEVPARMS& d = *m_devparms_p;
    unsigned marked_pages = 0;
    bool stopped = false;
    for (std::uint32_t die = 0; die < DieCount() && !stopped; ++die) {
        SwitchToDie(static_cast<int>(die), nullptr);
        for (std::uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block && !stopped; ++b) {
            if (d.flags_1 & 0x20000) {
                m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
                m_nandapi_p->PinSet(m_pinCE, PIN_LOW);
            }
            if (!m_SafetyIDCheckOff) {
                if ((d.flags_3 & 0x2) && marked_pages) {
                    marked_pages = 0;
                } else if (!ScanIDCheck(b)) {
                    stopped = true;
                    break;
                }
            }
            std::uint32_t physical[4];
            BlockNumTranslate(b, nullptr, physical, nullptr);
            const int block = static_cast<int>(b);
            for (int j = 0; static_cast<std::uint32_t>(j) < m_PagesPerBlk && j < m_bb_mgr_p->BB_MarkGetNumPages(block);
                 ++j) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, block, page, expected, masks);
                // A failed read set-up skips the rest of this block only; stopped stays false and
                // the next block is tried.
                if (!ScanReadSetup(block, physical, page, true)) break;
                for (std::uint32_t k = 0; k < m_FullPageWords; ++k) {
                    *m_compare_mask_p = masks[k];
                    *m_compare_data_p = expected[k];
                    m_nandapi_p->SetDataPins(0xFFFF, true);
                    // Value and mask are loaded before the read because the compare belongs to
                    // that very bus cycle. The page must therefore be read in order, with one read
                    // per word.
                    results[k] = *m_nandapi_p->m_GANG_SKT_p;
                }
                std::uint16_t r = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, block, results);
                if (r & 0xFF) ++marked_pages;
                // The low byte of r reports marks, the high byte sockets that ask for an end. With
                // r at 0x0200 the scan stops if the active mask is 0x3 and goes on if it is 0x1.
                if ((r >> 8) & LM_Phapi::ActiveDUTMaskGet()) {
                    stopped = true;
                    break;
                }
            }
        }
    }
    api->Free(results);
    api->Free(masks);
    api->Free(expected);
}

// Walks the table alongside the spare area, one bus word per entry, and returns the marked sockets
// in bits 0 to 3. Odd codes are joined with AND, so all of them must show a mark; even codes are
// joined with OR. The caller must have the chip positioned at the word of entry 0.
std::uint16_t StdNand::SpecialBBmarkCompare(const std::uint16_t* table)
{
    FlashProgAPI* api = m_flash_progapi_p;
    hw::Port16 gang = m_nandapi_p->m_GANG_SKT_p;
    const std::uint16_t saved_mask = *m_compare_mask_p;
    bool inverted = false;
    std::uint32_t flag_type = 0;
    if (api->SFValueGet("Bad Block Flag Type", &flag_type) && flag_type) {
        std::uint32_t mark = 0;
        if (!api->SFValueGet("Special BB flag", &mark))
            Raise(552, __LINE__, "Cannot find Special BB mark");
        *m_compare_data_p = static_cast<std::uint16_t>(mark);
        inverted = true;
    }

    // One gang read per entry: bits 0-3 name the sockets that differ (or,
    // inverted, those that show the mark value), limited to active ones.
    auto read_entry = [&]() -> std::uint16_t {
        std::uint16_t r = *gang & 0xF;
        if (!inverted) return r;
        // A raw answer of 0xE means that DUT 0 alone matched the mark value, and inverting gives
        // 0x1. A socket that is not active could gain a bit through the inversion, so its bit is
        // cleared below.
        r = static_cast<std::uint16_t>(~r & 0xF);
        for (int s = 0; s < 4; ++s)
            if (api->SocketStateGet(static_cast<std::uint16_t>(4 - s)) != 1) r &= static_cast<std::uint16_t>(~(1u << s));
        return r;
    };

    std::size_t i = 0;
    while (table[i] != 15 && !IsMarkCode(table[i])) {
        // Entries without a mark code still cost a read, otherwise later entries would be compared
        // with the wrong spare word.
        SkipWord(gang);
        ++i;
    }
    std::uint16_t result = 0;
    if (table[i] != 15) {
        *m_compare_mask_p = MaskOfCode(table[i]);
        // The first mark entry sets the result directly. Starting from zero and joining with AND
        // could never report a mark.
        result = read_entry();
        if ((table[i] & 1) && result == 0) {
            *m_compare_mask_p = saved_mask;
            return 0;
        }
        // For a table of 1, 0, 3, 15 the first word is compared whole, the second skipped and the
        // third compared in its low byte. Answers of 0x3 and 0x1 leave 0x1, so only DUT 0 is
        // marked.
        for (++i; table[i] != 15; ++i) {
            const std::uint16_t code = table[i];
            if (!IsMarkCode(code)) {
                SkipWord(gang);
                continue;
            }
            *m_compare_mask_p = MaskOfCode(code);
            const std::uint16_t r = read_entry();
            if (code & 1)
                result &= r;
            else
                result |= r;
            // Once an odd code has brought the result to zero the walk ends, and entries after it
            // are not read, even ones included.
            if ((code & 1) && result == 0) break;
        }
    }
    *m_compare_mask_p = saved_mask;
    *m_compare_data_p = 0xFFFF;
    return result;
}

// Raises an error if the image carries something at the mark position that a later scan would take
// for a bad block. The data must be in the byte order that Read() produces, high byte first on a
// 16-bit bus.
void StdNand::CheckImageBadBlkmark(std::uint32_t words, std::uint8_t* const data[4], std::uint32_t mode,
                                   std::uint32_t block, std::uint32_t page, const std::uint16_t* table)
{
    // m_PageSize counts words here, so a page with no more words than that has no spare data to
    // check.
    if (m_ProgCompleted || words <= m_PageSize) return;
    const std::uint32_t word_bytes = m_DataWidth / 8;
    const std::uint32_t spare_start = m_PageSize * word_bytes;
    const std::uint32_t spare_bytes = (words - m_PageSize) * word_bytes;
    // In common mode one buffer serves all sockets; otherwise each has its own, and a null entry
    // is passed over.
    const int buffers = mode == BadBlockMgr::DATA_MODE_COMMON ? 1 : 4;
    FlashProgAPI* api = m_flash_progapi_p;
    char text[200];

    for (int k = 0; k < buffers; ++k) {
        if (!data[k]) continue;
        const std::uint8_t* spare = data[k] + spare_start;
        if (table) {
            int i = 0;
            bool clean = false;
            if (table[0] != 15) {
                const std::uint32_t step = m_DataWidth == 16 ? 2 : 1;
                bool decided = false, marked = false, or_seen = false;
                for (;;) {
                    const std::uint16_t code = table[i];
                    const std::uint32_t at = static_cast<std::uint32_t>(i) * step;
                    // A position past the page's words ends the walk undecided.
                    const bool whole = at + 2 <= spare_bytes;
                    const bool byte_ok = at + step <= spare_bytes;
                    if ((code == 1 || code == 2) ? !whole : (IsMarkCode(code) && !byte_ok)) break;
                    // On a 16-bit bus the low byte is the second of the pair. For entries without
                    // a mark code 0xFF stands in, so no byte is read for them.
                    const std::uint8_t low_byte = IsMarkCode(code) ? spare[m_DataWidth == 16 ? at + 1 : at] : 0xFF;
                    const bool all_ones = (code == 1 || code == 2) ? (spare[at] == 0xFF && spare[at + 1] == 0xFF)
                                          : (code == 3 || code == 4) ? low_byte == 0xFF
                                          : (code == 5 || code == 6) ? spare[at] == 0xFF
                                                                     : true;
                    // The scan joins odd codes with AND, so one such entry of all ones already
                    // proves the page clean. With codes 1, 1 and words 0x0000, 0xFFFF the second
                    // entry settles it.
                    if (code == 1 || code == 3 || code == 5) {
                        if (all_ones) decided = clean = true;
                    } else if (code == 2 || code == 4 || code == 6) {
                        or_seen = true;
                        // For even codes one entry that is not all ones is enough to reject the
                        // page, just as the scan's OR would report it.
                        if (!all_ones) decided = marked = true;
                    }
                    // The index moves on before the exit test, so after a decided walk the message
                    // shows the position one past the deciding entry.
                    ++i;
                    if (decided || table[i] == 15) break;
                }
                // Even codes give no early proof of a clean page; it counts as clean once the walk
                // is over and none of them was marked.
                if (or_seen && !marked) clean = true;
            }
            if (clean) continue;
            if (mode == BadBlockMgr::DATA_MODE_COMMON)
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), i);
            else
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), k, i);
            api->EvtLogPost(text);
            Raise(553, __LINE__, text);
        }

        bool valid;
        std::uint32_t adjusted = 0;
        if (m_DataWidth == 8) {
            // A mark position beyond the spare bytes supplied cannot be checked and counts as
            // valid; the 16-bit cases below do the same.
            valid = m_BadBlkmarkOffset >= spare_bytes || spare[m_BadBlkmarkOffset] == 0xFF;
        } else if (!m_bUse8BitBadBlockMarking) {
            const std::uint32_t at = 2 * m_BadBlkmarkOffset;
            // Inverting the mask leaves the bits that the scan compares. With a mask of 0xFF00
            // only the low byte counts, so the bytes 0x12, 0xFF pass, while 0xFF, 0x12 are
            // rejected.
            const std::uint16_t keep = static_cast<std::uint16_t>(~m_BBMarkCompMask);
            valid = at + 2 > spare_bytes ||
                    (static_cast<std::uint16_t>((spare[at] << 8) | spare[at + 1]) & keep) == keep;
        } else {
            // The word offset becomes a byte offset, plus one for the low byte when option flag 8
            // is set: offset 0 gives byte 0 or byte 1.
            adjusted = 2 * m_BadBlkmarkOffset + (api->OptionFlagGet(8) ? 1 : 0);
            valid = adjusted >= spare_bytes || spare[adjusted] == 0xFF;
        }
        if (valid) continue;
        std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n",
                      static_cast<int>(block), static_cast<int>(page));
        api->EvtLogPost(text);
        std::snprintf(text, sizeof text,
                      "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                      "m_BadBlkmarkOffset = %d\n",
                      m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                      static_cast<int>(m_BadBlkmarkOffset));
        api->EvtLogPost(text);
        Raise(553, __LINE__, text);
    }
}

int StdNand::GetBBMarkPages(int /*block*/)
{
    // Bit 0x40 selects the first page of the block, 0x20 the last but one and 0x10 the last. With
    // no bit set, pages 0 and 1 are used.
    const std::uint32_t bits = m_devparms_p->flags_3 & 0x70;
    if (!bits) return 2;
    int n = 0;
    // Each round clears the lowest set bit, so the rounds count the selected pages: 0x50 becomes
    // 0x40, then 0, giving 2.
    for (std::uint32_t v = bits; v; v &= v - 1) ++n;
    return n;
}

// The index must be below GetBBMarkPages(). With all three bits set and 64 pages per block,
// indexes 0, 1 and 2 give pages 0, 62 and 63.
int StdNand::GetRealBBMarkPage(int block, int index)
{
    const std::uint32_t bits = m_devparms_p->flags_3 & 0x70;
    if (!bits) return index;
    if ((bits & 0x40) && index == 0) return 0;
    // Tested before bit 0x20, which accepts any index and would otherwise claim the last one as
    // well.
    if ((bits & 0x10) && index == GetBBMarkPages(block) - 1) return static_cast<int>(m_PagesPerBlk) - 1;
    if (bits & 0x20) return static_cast<int>(m_PagesPerBlk) - 2;
    return index;
}

// Merges the per-socket lists into the table, with the socket's bit set in the byte of each listed
// block. OR keeps the bits already there, so a block listed twice or known from the scan does no
// harm. Inactive sockets and those without a list are skipped.
void StdNand::AddNewBadBlocksToTable(std::uint8_t* table)
{
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || !m_MarkBadList[s]) continue;
        for (int k = 0; k < m_MarkBadCount[s]; ++k) {
            const std::uint32_t b = m_MarkBadList[s][k];
            if (b >= m_DevBlocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: block<m_DevBlocks");
            table[b] |= static_cast<std::uint8_t>(1u << s);
        }
    }
}

// Takes the zero-based socket index, not the socket number shown to the user. An entry of 0x5
// means the block is bad on indexes 0 and 2 and good on 1 and 3; EraseFullDevice() uses this to
// hold sockets off.
bool StdNand::IsBlockBad(int socket, std::uint32_t nBlockNum)
{
    if (nBlockNum >= m_DevBlocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[nBlockNum] >> socket) & 1;
}
