/*
 * Builds the page that maps the reserved area at the top of a device, per socket, and leads
 * logical blocks around bad ones. Setup fixes the reserve, the page buffers and the logical
 * numbers of the two BMP blocks. For each socket, WalkTop then yields the top block and the number
 * of blocks used, which PlaceCopiesAtTop and ReplaceBelowTop take over while they fill one shared
 * map array, and BuildBmpCopies turns that array into page bytes. Translation and page data read
 * what these steps left in m_dwBMPPhyBlk, the replacement words and m_pBMPBuf. The walks depend on
 * bad-block lists in ascending order.
 */
#include "FlashFxBmp.h"

#include <cstdio>
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "LM_Phapi.h"

namespace {

const std::uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
const char kTooSmall[] = "Reserved block array too small, need:%d blocks on DUT%d \n";

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

std::uint32_t ListedReplacement(const BadBlockMgr& mgr, unsigned s, std::uint32_t block)
{
    for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[s]; ++e)
        if (mgr.m_blk_bad_list[s][e].block == block) return mgr.m_blk_bad_list[s][e].replacement;
    return block;
}

// Only the pointer and the reference are kept, so the file name and the line table must outlive
// the object.
BBMgr_FlashFxBmp::BBMgr_FlashFxBmp(BB_SCHEME_CTOR_PARAMS, const char* file, const FlashFxLines& lines)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwLastBlk(dev_blocks - 1),
      m_file(file),
      m_lines(lines)
{
}

BBMgr_FlashFxBmp::~BBMgr_FlashFxBmp()
{
    for (auto& copies : m_pBMPBuf)
        for (std::uint8_t*& buffer : copies) {
            delete[] buffer;
            buffer = nullptr;
        }
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
    // The mark came from HostBufferTake as bytes, so it goes back through the host heap and not
    // through delete[].
    std::uint8_t* mark = reinterpret_cast<std::uint8_t*>(m_pSpecialBBMark);
    HostBufferGiveBack(m_flashapi_p, mark);
    m_pSpecialBBMark = nullptr;
}

void BBMgr_FlashFxBmp::InsertParity(std::uint32_t& value, int odd, int bit, int width, std::uint16_t line)
{
    // Checked before the shift below, because shifting by a negative count or by 32 and more is
    // undefined.
    if (bit < 0 || bit >= width) Raise(553, line, m_file, "parity bit location invalid");
    // Clearing first keeps an old parity bit out of the count, so a second call on the same value
    // gives the same result. Example: 1000 is 0x3E8 with six 1s, an even count, so odd parity in
    // bit 31 gives 0x800003E8.
    value &= ~(1u << bit);
    int ones = 0;
    for (int k = 0; k < width; ++k) ones += (value >> k) & 1u;
    // Set when that makes the count odd (odd = 1), or even otherwise.
    if ((ones % 2 == 0) == (odd == 1)) value |= 1u << bit;
}

void BBMgr_FlashFxBmp::InsertParityBit(std::uint16_t& value, int odd, int bit)
{
    std::uint32_t v = value;
    InsertParity(v, odd, bit, 16, m_lines.parity16);
    value = static_cast<std::uint16_t>(v);
}

void BBMgr_FlashFxBmp::InsertParityBit(std::uint32_t& value, int odd, int bit)
{
    InsertParity(value, odd, bit, 32, m_lines.parity32);
}

void BBMgr_FlashFxBmp::InitializeWithReserveOf24In1024()
{
    // Widened to 64 bits before the product and rounded down: 1024 blocks give 24 and 2048 give
    // 48. A device of 85 blocks gives 1, which CheckReserve refuses; 86 is the smallest that gives
    // 2.
    const std::uint32_t reserve = static_cast<std::uint32_t>(std::uint64_t(m_dev_blocks) * 24 / 1024);
    CheckReserve(reserve);
    m_blk_bad_max = reserve;
    BadBlockMgr::Initialize();
    // With the counts at zero, every loop over a bad-block list runs empty until a list has been
    // read.
    for (std::uint32_t& listed : m_blk_bad_listed) listed = 0;
    PrepareBmpBlocks(reserve);
    TakeSpecialMark();
    PostMaxUserData();
}

void BBMgr_FlashFxBmp::CheckReserve(std::uint32_t reserve)
{
    // Later unsigned subtractions rest on these limits: CheckMapCapacity takes 2 from the reserve,
    // and PrepareBmpBlocks takes the reserve from m_image_blocks. With 512 main bytes the map has
    // 120 entries, so a reserve of 121 is refused.
    if (reserve < 2 || reserve > MapEntries() || reserve > m_image_blocks)
        Raise(553, __LINE__, m_file, "RBA area size not supported by the block map.");
}

void BBMgr_FlashFxBmp::PrepareBmpBlocks(std::uint32_t reserve)
{
    // Page and spare sizes count bus words: 1024 + 32 words of 2 bytes make a buffer of 2112
    // bytes.
    m_dwPageBufSize = (m_page_size + m_spare_size) * m_dev_word_size;
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned c = 0; c < 2; ++c) {
            if (!m_pBMPBuf[s][c]) m_pBMPBuf[s][c] = new std::uint8_t[m_dwPageBufSize];
            std::memset(m_pBMPBuf[s][c], 0x50 + 2 * s + c, m_dwPageBufSize);
        }
    if (!m_pBlankPage) m_pBlankPage = new std::uint8_t[m_dwPageBufSize];
    std::memset(m_pBlankPage, 0xFF, m_dwPageBufSize);

    m_dwRBAStartNo = m_dev_blocks - reserve;
    m_dwRBABlkAmount = reserve;
    m_dwUBAStartNo = 0;
    if (m_image_blocks > m_dev_blocks) Raise(553, m_lines.image_exceeds, m_file, "Image blks exceed device blks");
    if (m_dwUBAStartNo >= m_dev_blocks) Raise(553, m_lines.uba_exceeds, m_file, "UBA area exceeds device size.");
    // Also catches a reserve larger than the device. With 100 blocks and a reserve of 200 the
    // start wraps to 2^32 - 100, and the 64-bit sum is 2^32 + 100, well above 100.
    if (std::uint64_t(m_dwRBAStartNo) + reserve > m_dev_blocks)
        Raise(553, m_lines.rba_exceeds, m_file, "RBA area exceeds device size.");
    // As the user area starts at block 0, this can fire only when the reserve takes the whole
    // device.
    if (m_dwUBAStartNo >= m_dwRBAStartNo && m_dwUBAStartNo <= m_dwRBAStartNo + reserve)
        Raise(553, m_lines.uba_in_rba, m_file, "UBA start block is in RBA area.");

    // The last blocks of the image, as many as the reserve has, are not user data, and the first
    // two of them stand for the BMP copies. An image of 1024 blocks with a reserve of 24 puts them
    // at logical blocks 1000 and 1001.
    m_dwBMPStartBlk = m_dwRBAStartNo > m_dwUBAStartNo ? m_image_blocks - (reserve + m_dwUBAStartNo)
                                                      : m_image_blocks - m_dwUBAStartNo;
    m_flashapi_p->BlockMapSet(1, m_dwBMPStartBlk, true);
    m_flashapi_p->BlockMapSet(1, m_dwBMPStartBlk + 1, true);
    m_flashapi_p->BlockMapCommit();
}

void BBMgr_FlashFxBmp::TakeSpecialMark()
{
    // A table from an earlier Initialize is kept, so a repeated call does not take a second host
    // buffer.
    if (m_pSpecialBBMark || !HasSpecialBBmark()) return;
    m_pSpecialBBMark = reinterpret_cast<std::uint16_t*>(
        HostBufferTake(m_flashapi_p, 9 * sizeof(std::uint16_t), 0, "Malloc is not successful.", __LINE__, m_file));
    switch (m_dev_word_size) {
    case 1:
        Raise(553, m_lines.mark_8bit, m_file, "should not be calculating special BBMark if device has 8 bit words!?");
    case 2: {
        // Spare words 0 and 2 carry the mark in their low byte.
        const std::uint16_t codes[] = {BBMARK_CODE_LOW_AND, BBMARK_CODE_NONE, BBMARK_CODE_LOW_AND, BBMARK_CODE_NONE,
                                       BBMARK_CODE_NONE,    BBMARK_CODE_NONE, BBMARK_CODE_END};
        std::memcpy(m_pSpecialBBMark, codes, sizeof codes);
        return;
    }
    default:
        Raise(553, m_lines.mark_width, m_file, "device data width specified niether 16 nor 8!?");
    }
}

void BBMgr_FlashFxBmp::PostMaxUserData()
{
    // The first factor is 64 bits wide, so the whole product is. Blocks from m_dwBMPStartBlk up
    // are left out: 1000 blocks of 64 pages with 2048 bytes give 131072000.
    const std::uint64_t bytes = std::uint64_t(m_page_size + (m_prog_spare_area == 1 ? m_spare_size : 0)) *
                                m_dev_word_size * m_dwBMPStartBlk * m_pages_per_blk;
    char line[64];
    std::snprintf(line, sizeof line, "Max user data size = %u bytes", static_cast<unsigned>(bytes));
    m_flashapi_p->EvtLogPost(line);
}

// The index is signed and 64 bits wide so that callers can pass a distance from the device end
// without checking it first.
void BBMgr_FlashFxBmp::MapSet(std::uint32_t* map, std::int64_t index, std::uint32_t value) const
{
    if (index >= 0 && index < MapEntries()) map[index] = value;
}

// Must run before ReplaceBelowTop, which writes only the entries it finds a place for. Otherwise a
// block left without one would still translate to the replacement from an earlier list.
void BBMgr_FlashFxBmp::ClearReplacements(unsigned s)
{
    for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) m_blk_bad_list[s][e].replacement = kUnmapped;
}

void BBMgr_FlashFxBmp::RejectSocket(unsigned s, const char* text, int* answer)
{
    // The answer is only ever raised to 1, so one variable can gather the result of several
    // sockets; the caller has to start it at 0.
    if (partition::FailSocket(*this, text, s) == 0) *answer = 1;
}

bool BBMgr_FlashFxBmp::CheckMapCapacity(unsigned s, int* answer)
{
    const std::uint32_t n = m_blk_bad_listed[s];
    char line[80];
    bool failed = false;
    // Two reserved blocks are kept for the BMP copies: a reserve of 24 takes 22 bad blocks and
    // fails at 23. Both checks run, so one socket can post two lines. The result suits the
    // `rejected` argument of the placing methods, which then stay silent about a socket already
    // reported.
    if (n > m_blk_bad_max || n > m_dwRBABlkAmount - 2) {
        std::snprintf(line, sizeof line, kTooSmall, static_cast<int>(n), static_cast<int>(s + 1));
        RejectSocket(s, line, answer);
        failed = true;
    }
    // The entries less the two BMP copies: 118, 502, 1014 for 512, 2048, 4096 main bytes.
    if (n > MapEntries() - 2) {
        std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(n),
                      static_cast<int>(s + 1));
        RejectSocket(s, line, answer);
        failed = true;
    }
    return failed;
}

std::uint32_t BBMgr_FlashFxBmp::BlockSizeCode() const
{
    const std::uint32_t bytes = m_page_size * m_pages_per_blk * m_dev_word_size;
    // Small sizes are stored as they are, which leaves bit 15 free for the parity. From 2^15 to
    // 2^21 the exponent is stored instead: 64 pages of 2048 bytes are 131072, coded as 17.
    if (bytes < 0x8000) return bytes;
    for (std::uint32_t e = 15; e <= 21; ++e)
        if (bytes == 1u << e) return e;
    return bytes;
}

void BBMgr_FlashFxBmp::BuildBmpCopies(unsigned s, std::uint32_t count, std::uint32_t reserved,
                                      const std::uint32_t* map)
{
    std::uint32_t count_field = count;
    InsertParityBit(count_field, 1, 31);
    std::uint32_t code = BlockSizeCode();
    // Code 17 has two 1s, so bit 15 is set and the field becomes 0x8011.
    InsertParityBit(code, 1, 15);
    std::uint16_t reserved_field = static_cast<std::uint16_t>(reserved);
    InsertParityBit(reserved_field, 1, 15);

    for (unsigned c = 0; c < 2; ++c) {
        std::uint8_t* page = m_pBMPBuf[s][c];
        // The fill supplies each byte not written below: offsets 24 and 30 and the spare.
        std::memset(page, 0xFF, m_dwPageBufSize);
        std::memcpy(page, kSignature, sizeof kSignature);
        Put32(page + 8, count_field);
        Put16(page + 12, code);
        Put16(page + 14, c == 0 ? 0x0000 : 0xFFFF);
        Put32(page + 16, count_field);
        Put16(page + 20, code);
        Put16(page + 22, m_mainarea_sz_bytes <= 512 ? 512 : 2048);
        Put16(page + 26, reserved_field);
        Put16(page + 28, reserved_field);
        for (std::uint32_t k = 0; k < MapEntries(); ++k) Put32(page + 32 + 4 * k, map[k]);
        // Comes last and covers the whole buffer, so the fields above can be written in one byte
        // order for both bus widths.
        BBMgr_SwapEndian(page, m_dwPageBufSize, nullptr, 0);
    }
}

std::int64_t BBMgr_FlashFxBmp::WalkTop(unsigned s, std::uint32_t* map, std::uint32_t* used)
{
    const std::int64_t d = m_dev_blocks;
    std::int64_t t = d - 1;
    *used = 2;
    // Runs from the highest listed block down. With 1024 blocks and 1022 bad, entries 0 and 1
    // become bad, t falls to 1021 and *used is 4: two lost blocks and copies in 1021 and 1020. At
    // each step *used equals D + 1 - t.
    for (std::uint32_t e = m_blk_bad_listed[s]; e-- > 0;) {
        const std::int64_t b = m_blk_bad_list[s][e].block;
        if (b == t) {
            MapSet(map, d - 1 - t, kEntryBad);
            t -= 1;
            *used += 1;
        } else if (b == t - 1) {
            // A good block above a bad one cannot take a copy: both stay unused.
            MapSet(map, d - 1 - t, kEntryBad);
            MapSet(map, d - t, kEntryBad);
            t -= 2;
            *used += 2;
        } else {
            // Lower entries cannot reach t or t - 1 any more, because the list ascends, so both
            // copies fit here.
            break;
        }
    }
    return t;
}

bool BBMgr_FlashFxBmp::PlaceCopiesAtTop(unsigned s, std::uint32_t* map, std::int64_t t, bool rejected, int* answer)
{
    const std::int64_t d = m_dev_blocks;
    // With 1024 blocks and a reserve of 24 the lowest usable t is 1001, which puts copy 0 in block
    // 1000. For t = 1000 it would land in data block 999.
    if (t - 1 < d - m_dwRBABlkAmount) {
        m_dwBMPPhyBlk[s] = kUnmapped;
        if (!rejected) {
            char line[80];
            std::snprintf(line, sizeof line, kTooSmall, static_cast<int>(m_blk_bad_listed[s]),
                          static_cast<int>(s + 1));
            RejectSocket(s, line, answer);
        }
        return false;
    }
    MapSet(map, d - 1 - t, kEntryBmp);
    MapSet(map, d - t, kEntryBmp);
    m_dwBMPPhyBlk[s] = static_cast<std::uint32_t>(t - 1);
    return true;
}

void BBMgr_FlashFxBmp::ReplaceBelowTop(unsigned s, std::uint32_t* map, std::uint32_t used,
                                       std::uint32_t first_replaced, bool relative, bool rejected, int* answer)
{
    const std::int64_t d = m_dev_blocks;
    const std::int64_t reserve_start = d - m_dwRBABlkAmount;
    BadBlkTable* list = m_blk_bad_list[s];
    const std::uint32_t n = m_blk_bad_listed[s];
    // This is t - 2 of the walk, the first block under copy 0.
    std::int64_t next = d - 1 - used;
    // Stops at the first block above D - R, which relies on the ascending order. Block D - R
    // itself still gets a replacement when bad, though no map entry names it.
    for (std::uint32_t j = 0; j < n && list[j].block <= reserve_start; ++j) {
        const std::uint32_t bad = list[j].block;
        // Blocks below first_replaced keep kUnmapped, and the relative entry further down cannot
        // wrap below zero.
        if (bad < first_replaced) continue;
        std::int64_t candidate = next;
        // One pass is enough, since the candidate and the list both descend. With 1024 blocks,
        // copies in 1023 and 1022 and bad blocks 5, 1020 and 1021, the candidate steps from 1021
        // to 1019, entries 2 and 3 become bad, and entry 4 gets 0x80000005.
        for (std::uint32_t e = n; e-- > 0 && candidate >= reserve_start;)
            if (list[e].block == candidate) {
                MapSet(map, d - 1 - candidate, kEntryBad);
                --candidate;
            }
        if (candidate < reserve_start) {
            if (!rejected) {
                char line[80];
                std::snprintf(line, sizeof line, kTooSmall, static_cast<int>(n), static_cast<int>(s + 1));
                RejectSocket(s, line, answer);
            }
            // Later list entries would find no candidate either; they keep the kUnmapped from
            // ClearReplacements.
            return;
        }
        list[j].replacement = static_cast<std::uint32_t>(candidate);
        if (bad < reserve_start) {
            std::uint32_t entry = kEntryReplaces | bad;
            if (relative) {
                entry = bad - first_replaced;
                InsertParityBit(entry, 1, 31);
            }
            MapSet(map, d - 1 - candidate, entry);
        }
        // Moving below the block just given keeps two bad blocks from sharing a replacement.
        next = candidate - 1;
    }
}

void BBMgr_FlashFxBmp::TranslateThroughReplacements(std::uint32_t logical, std::uint32_t phys[4])
{
    // Tested before the area shift, because the BMP blocks have logical numbers of their own and a
    // place that differs per socket.
    if (logical == m_dwBMPStartBlk || logical == m_dwBMPStartBlk + 1) {
        for (int s = 0; s < 4; ++s)
            phys[s] = m_dwBMPPhyBlk[s] == kUnmapped ? kUnmapped : m_dwBMPPhyBlk[s] + (logical - m_dwBMPStartBlk);
        return;
    }
    std::uint32_t p = logical + m_dwUBAStartNo;
    // Jumps over the reserve, so a data block gets into it only as a listed replacement. With D -
    // R = 1000 and R = 24, block 999 stays in place.
    if (m_dwUBAStartNo <= m_dwRBAStartNo && p >= m_dwRBAStartNo) p += m_dwRBABlkAmount;
    for (unsigned s = 0; s < 4; ++s) phys[s] = ListedReplacement(*this, s, p);
}

void BBMgr_FlashFxBmp::BmpPageData(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block < m_dwBMPStartBlk) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    if (page == 0) {
        const std::uint32_t copy = block - m_dwBMPStartBlk;
        if (copy >= 2) ExcErrorMsg(32, m_lines.bmp_copy, m_file, "assert failed: bmp_copy<2 && bmp_copy>=0");
        // Each socket has its own bad blocks and so its own map page, while the blank pages
        // further down are one buffer shared by all four.
        mode = DATA_MODE_PER_SKT;
        for (int s = 0; s < 4; ++s) data[s] = m_pBMPBuf[s][copy];
        return;
    }
    mode = DATA_MODE_COMMON;
    for (int s = 0; s < 4; ++s) data[s] = m_pBlankPage;
}

std::uint32_t BBMgr_FlashFxBmp::BmpWordsProg(std::uint32_t block) const
{
    // The BMP pages always carry their spare.
    return m_page_size + (m_prog_spare_area || block >= m_dwBMPStartBlk ? m_spare_size : 0);
}

// Takes no block number, so unlike BmpWordsProg it cannot add the spare for BMP blocks alone.
std::uint32_t BBMgr_FlashFxBmp::BmpWordsRead() const
{
    return m_page_size + (m_prog_spare_area ? m_spare_size : 0);
}
