#include "ReservedArea.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace replacement {

namespace {

[[noreturn]] void Refuse(BadBlockMgr& mgr, std::uint32_t code, std::uint16_t line, const char* file,
                         const char* text)
{
    mgr.m_flashapi_p->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

void PostNumber(BadBlockMgr& mgr, const char* format, std::uint32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    mgr.m_flashapi_p->EvtLogPost(text);
}

bool Listed(const BadBlockMgr& mgr, std::uint32_t dut, std::int64_t block)
{
    for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[dut]; ++e)
        if (mgr.m_blk_bad_list[dut][e].block == block) return true;
    return false;
}

}  // namespace

std::uint32_t ReservedAreas::SwapEndian(std::uint32_t value) { return ::SwapEndian(value); }

void ReservedAreas::SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length) { SwapBuff(buffer, length); }

std::uint32_t WordsProgPerPage(const BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t block)
{
    return !mgr.m_prog_spare_area && block < areas.m_dwUserBlkAmount ? mgr.m_page_size
                                                                      : mgr.m_page_size + mgr.m_spare_size;
}

std::uint32_t WordsReadPerPage(const BadBlockMgr& mgr)
{
    return mgr.m_prog_spare_area == 1 ? mgr.m_page_size + mgr.m_spare_size : mgr.m_page_size;
}

std::uint32_t ReadListRoom(BadBlockMgr& mgr, ReservedAreas& areas, std::uint32_t special_blocks, const char* file)
{
    mgr.SFValueGetPrivate("Unlocked area: Start block", &areas.m_UnlockedAreaStartBlk, __LINE__, file);
    std::uint32_t rba_blocks = 0;
    mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &rba_blocks, __LINE__, file);
    // The lists are sized from what is left: a smaller RBA would wrap the count.
    if (rba_blocks < special_blocks) Refuse(mgr, 553, __LINE__, file, "RBA area is smaller than the special blocks.");
    if (rba_blocks > mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "RBA area exceeds device size.");
    mgr.m_blk_bad_max = rba_blocks - special_blocks;
    return rba_blocks;
}

void ReadAreas(BadBlockMgr& mgr, ReservedAreas& areas, const char* file)
{
    mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_start, &areas.m_usRBAStartNo, __LINE__, file);
    mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &areas.m_usRBABlkAmount, __LINE__, file);
    char text[80];
    std::snprintf(text, sizeof text, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(areas.m_usRBAStartNo),
                  static_cast<int>(areas.m_usRBABlkAmount));
    mgr.m_flashapi_p->EvtLogPost(text);
    mgr.SFValueGetPrivate(BadBlockMgr::m_spec_func_UBA_start, &areas.m_usUBAStartNo, __LINE__, file);
    PostNumber(mgr, "m_usUBAStartNo=%d", areas.m_usUBAStartNo);
}

void PostUnlockedStart(BadBlockMgr& mgr, const ReservedAreas& areas)
{
    PostNumber(mgr, "m_UnlockedAreaStartBlk=%d", areas.m_UnlockedAreaStartBlk);
}

void CheckAreas(BadBlockMgr& mgr, ReservedAreas& areas, const char* file)
{
    const std::uint64_t rba_start = areas.m_usRBAStartNo;
    const std::uint64_t rba_end = rba_start + areas.m_usRBABlkAmount;  // one past the RBA
    const std::uint64_t uba = areas.m_usUBAStartNo;
    const std::uint64_t unlocked = areas.m_UnlockedAreaStartBlk;
    if (mgr.m_image_blocks > mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "Image blks exceed device blks");
    if (uba >= mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "UBA area exceeds device size.");
    if (rba_end > mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "RBA area exceeds device size.");
    if (rba_end != mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "RBA area is not at the end of the device");
    if (rba_start <= uba && uba <= rba_end) Refuse(mgr, 553, __LINE__, file, "UBA start block is in RBA area.");
    if (unlocked < uba) Refuse(mgr, 553, __LINE__, file, "Start of second partition is below UBA start");
    if (unlocked >= rba_start) Refuse(mgr, 553, __LINE__, file, "Start of second partition overlaps with RBA area");

    const std::uint64_t below_user = uba < rba_start ? uba + areas.m_usRBABlkAmount : uba;
    if (mgr.m_image_blocks < below_user) Refuse(mgr, 553, __LINE__, file, "Image blks below UBA start plus RBA blks");
    areas.m_dwUserBlkAmount = static_cast<std::uint32_t>(mgr.m_image_blocks - below_user);
}

int SelectSpecialBlocks(BadBlockMgr& mgr, std::uint32_t first_program, std::uint32_t first_erase,
                        std::uint32_t count)
{
    for (std::uint32_t k = 0; k < count; ++k) {
        mgr.m_flashapi_p->BlockMapSet(1, first_program + k, true);
        mgr.m_flashapi_p->BlockMapSet(0, first_erase + k, true);
    }
    return mgr.m_flashapi_p->BlockMapCommit();
}

int CalculateReplacements(BadBlockMgr& mgr, const ReplacementRule& rule, std::uint32_t* const from_end[],
                          std::uint32_t* const from_rba[], const char* file)
{
    int none_left = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (mgr.m_blk_bad_listed[i] > mgr.m_blk_bad_max) {
            char text[96];
            std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                          static_cast<int>(mgr.m_blk_bad_listed[i]), static_cast<int>(i + 1));
            if (FailSocket(mgr, i, text)) none_left = 1;
            continue;
        }
        // Signed and wide: a walk past either end of the device is an
        // overflow, never a wrapped block number.
        std::int64_t down = static_cast<std::int64_t>(mgr.m_dev_blocks) - 1;
        std::int64_t up = rule.rba_start;
        std::int64_t end_blocks[2] = {}, rba_blocks[4] = {};
        for (std::uint32_t k = 0; k < rule.from_end; ++k) {
            while (Listed(mgr, i, down)) --down;
            end_blocks[k] = down--;
        }
        for (std::uint32_t k = 0; k < rule.from_rba; ++k) {
            while (Listed(mgr, i, up)) ++up;
            rba_blocks[k] = up++;
        }
        // Raised as soon as the last block handed out upward reaches the last
        // one handed out downward: both only move towards each other, so this
        // is the verdict of the whole list.
        auto check_room = [&] {
            if (up - 1 >= down + 1) Refuse(mgr, 552, __LINE__, file, "RBA table overflow");
        };
        check_room();
        for (std::uint32_t k = 0; k < rule.from_end; ++k) from_end[k][i] = static_cast<std::uint32_t>(end_blocks[k]);
        for (std::uint32_t k = 0; k < rule.from_rba; ++k) from_rba[k][i] = static_cast<std::uint32_t>(rba_blocks[k]);

        for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[i]; ++e) {
            BadBlockMgr::BadBlkTable& entry = mgr.m_blk_bad_list[i][e];
            const std::uint32_t b = entry.block;
            if (b < rule.replaced_from) continue;
            if (b < rule.unlocked_start) {
                while (Listed(mgr, i, down)) --down;
                entry.replacement = static_cast<std::uint32_t>(down--);
            } else if (b < rule.rba_start) {
                while (Listed(mgr, i, up)) ++up;
                entry.replacement = static_cast<std::uint32_t>(up++);
            } else {
                entry.replacement = b;
            }
            check_room();
        }
        if (rule.print_blocks)
            dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", static_cast<int>(i),
                      static_cast<int>(from_rba[rule.from_rba - 2][i]), static_cast<int>(i),
                      static_cast<int>(from_end[0][i]));
    }
    return none_left;
}

void TranslateUserBlock(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t logical, std::uint32_t phys[4],
                        const char* file)
{
    std::uint64_t p = static_cast<std::uint64_t>(logical) + areas.m_usUBAStartNo;
    if (areas.m_usUBAStartNo <= areas.m_usRBAStartNo && areas.m_usRBAStartNo <= p) p += areas.m_usRBABlkAmount;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (p >= mgr.m_dev_blocks) Refuse(mgr, 553, __LINE__, file, "effective block number exceeds device size");
        phys[i] = static_cast<std::uint32_t>(p);
        for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[i]; ++e)
            if (mgr.m_blk_bad_list[i][e].block == p) {
                phys[i] = mgr.m_blk_bad_list[i][e].replacement;
                break;
            }
    }
}

void TranslateBlock(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t* const special[], std::uint32_t count,
                    std::uint32_t logical, std::uint32_t phys[4], const char* file)
{
    const std::uint64_t user = areas.m_dwUserBlkAmount;
    if (logical > user + count) Refuse(mgr, 40, __LINE__, file, nullptr);
    if (logical < user) {
        TranslateUserBlock(mgr, areas, logical, phys, file);
        return;
    }
    const std::uint64_t k = logical - user;
    if (k >= count) Refuse(mgr, 40, __LINE__, file, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) phys[i] = special[k][i];
}

int SixSpecialBlocks::CalculateSixBlockReplacements(BadBlockMgr& mgr, const ReservedAreas& areas,
                                                    std::uint32_t replaced_from, const char* file)
{
    const ReplacementRule rule = {areas.m_usRBAStartNo, areas.m_UnlockedAreaStartBlk, replaced_from, 2, 4, true};
    std::uint32_t* const from_end[] = {m_first_LPCB_blk, m_second_LPCB_blk};
    std::uint32_t* const from_rba[] = {m_RBA_first_blk, m_RBA_second_blk, m_first_UPCB_blk, m_second_UPCB_blk};
    return CalculateReplacements(mgr, rule, from_end, from_rba, file);
}

void SixSpecialBlocks::TranslateSixBlocks(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t logical,
                                          std::uint32_t phys[4], const char* file)
{
    std::uint32_t* const special[kSpecialBlocks] = {m_RBA_first_blk,   m_RBA_second_blk, m_first_UPCB_blk,
                                                    m_second_UPCB_blk, m_first_LPCB_blk, m_second_LPCB_blk};
    TranslateBlock(mgr, areas, special, kSpecialBlocks, logical, phys, file);
}

int SpecialBlockOfPage(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t count, std::uint32_t block,
                       std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4],
                       ImagePageInfo& window, const char* file)
{
    const std::uint64_t user = areas.m_dwUserBlkAmount;
    if (block > user + count || page > mgr.m_pages_per_blk) Refuse(mgr, 40, __LINE__, file, nullptr);
    if (block < user) {
        mgr.BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return -1;
    }
    if (block - user >= count) Refuse(mgr, 40, __LINE__, file, nullptr);
    return static_cast<int>(block - user);
}

bool FailSocket(BadBlockMgr& mgr, std::uint32_t dut, const char* text)
{
    mgr.m_flashapi_p->EvtLogPost(text);
    return mgr.m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << dut), 0,
                                              1) == 0;
}

bool MapTooSmall(BadBlockMgr& mgr, std::uint32_t dut, std::uint32_t room, int& none_left)
{
    if (mgr.m_blk_bad_listed[dut] <= room) return false;
    char text[80];
    std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n",
                  static_cast<int>(mgr.m_blk_bad_listed[dut]), static_cast<int>(dut + 1));
    if (FailSocket(mgr, dut, text)) none_left = 1;
    return true;
}

}  // namespace replacement
