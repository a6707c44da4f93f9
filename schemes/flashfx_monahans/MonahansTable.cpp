/*
 * Moves bad blocks into a reserve of spare blocks and records the moves in a table that replaces
 * the start of the last page of block 0, one page per socket. Initialize reads the settings, takes
 * the buffers and marks each socket as having no table. BadBlocksReadNotify then picks the
 * replacements, checks them, fills the table page and sets m_table_ok. BlockNumTranslate and
 * PageDataGet depend on that flag and on the replacement array, so they give useful results only
 * after the bad blocks have been read.
 */
#include "MonahansTable.h"

#include <cstdio>
#include <cstring>

#include "ProgAPI.h"
#include "codes/MonahansAtmelEcc.h"
#include "codes/MonahansBch.h"
#include "codes/MonahansEcc.h"
#include "ose.h"
#include "../replacement/ReservedArea.h"
#include "../skip/SchemeHeap.h"
#include "../skip/SkipRules.h"

namespace {

const char kReserveKey[] = "MON: Number of Reserved blocks";
const char kForceFillKey[] = "MON: Force filling FF to reserved bad block tables";
const char kNextKey[] = "MON: Next Block of Reserved Area";
const char kByteSwapKey[] = "ECC Byte Swap Enable";
const char kOmapKey[] = "OMAP ECC Block Cnt";
const char kDirectionKey[] = "Reserved block direction";
const char kNoMemory[] = "No Enough memory allocated\n";
constexpr std::uint32_t kForceFillPages = 23;
constexpr std::uint32_t kSector = 512;

}  // namespace

BBMgr_MonahansTable::BBMgr_MonahansTable(BB_SCHEME_CTOR_PARAMS, const MonahansLayout& layout)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_next_reserved_blk(m_dev_blocks),
      m_reserved_start_blk(m_dev_blocks - m_dev_blocks * 2 / 100),
      m_layout(layout)
{
    // Integer arithmetic rounds down: 1024 blocks give a reserve of 20 that starts at block 1004.
    // ReadBootRomSettings replaces both values.
    if (layout.boot_rom) m_num_reserved_blks = m_dev_blocks * 2 / 100;
}

void BBMgr_MonahansTable::Initialize()
{
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_layout.name, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_layout.spare == MonahansLayout::Spare::kOmap) {
        m_omap_ecc_blk_cnt = 1;
        m_flashapi_p->SFValueGet(kOmapKey, &m_omap_ecc_blk_cnt);
    }
    // PlaceSpareCode writes at fixed offsets that run up to byte 63 of the spare, so another spare
    // size would not match its layouts.
    if (m_spare_size * m_dev_word_size != 64)
        Raise(553, __LINE__, m_layout.file, "Only Large page devices supportted by this BBM now");
    if (m_layout.boot_rom)
        ReadBootRomSettings();
    else
        ReadMonahansSettings();

    // The top of the device is never programmed, wherever the reserve is.
    for (std::uint32_t b = m_dev_blocks - m_num_reserved_blks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockMapSet(1, b, false);
    m_flashapi_p->BlockMapCommit();

    // Sizes follow the settings of this Initialize.
    FreeBuffers();
    for (unsigned i = 0; i < 4; ++i) {
        // One word per reserved block is enough, because BadBlocksReadNotify rejects a socket with
        // more bad blocks than that. The extra word keeps the size above zero for an empty
        // reserve.
        m_replace_blk_p[i] = reinterpret_cast<std::uint32_t*>(
            HostBufferTake(m_flashapi_p, 4 * m_num_reserved_blks + 4, 0xFF, kNoMemory, __LINE__, m_layout.file));
        m_table_page_p[i] = HostBufferTake(m_flashapi_p, FullPageBytes(), 0xFF, kNoMemory, __LINE__, m_layout.file);
        m_table_ok[i] = false;
    }
}

void BBMgr_MonahansTable::ReadMonahansSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    m_num_reserved_blks = 16;
    if (!api->SFValueGet(kReserveKey, &m_num_reserved_blks))
        Raise(553, __LINE__, m_layout.file, "Missed Special Feature 'MON: Number of Reserved blocks'");
    // Keeps m_dev_blocks - m_num_reserved_blks from wrapping, both in Initialize and in
    // NumBlocksProgGet.
    if (m_num_reserved_blks > m_dev_blocks)
        Raise(553, __LINE__, m_layout.file, "the value of 'MON: Number of Reserved blocks' is over range!");
    // WriteTable needs 4 bytes plus 4 per bad block, 68 bytes for a full reserve of 16, and has to
    // stay inside the main area of a single page.
    if (TableBytes() >= m_page_size * m_dev_word_size)
        Raise(553, __LINE__, m_layout.file, "No Enough space for the BB table\n");
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_num_reserved_blks));

    std::uint32_t value = 0;
    m_update_ecc = false;
    // A setting that is absent counts the same as one set to 0.
    if (api->SFValueGet(m_spec_func_spare_area_type, &value) && value != 0) {
        m_update_ecc = true;
        dbgprintf("Need to Update ECC field\n");
    }
    if (m_layout.spare == MonahansLayout::Spare::kAtmel)
        m_ecc_byte_swap = api->SFValueGet(kByteSwapKey, &value) && value != 0;
    // Takes effect for the value 1 alone, whereas the two switches above accept any value but 0.
    m_force_fill_ff = api->SFValueGet(kForceFillKey, &value) && value == 1;
    // One past the last reserved block, so the default puts the reserve at the device end: 1024
    // blocks with 16 reserved use 1008 to 1023. The lower limit checked below keeps the start of
    // the reserve, this value less the reserve size, from wrapping.
    m_next_reserved_blk = m_dev_blocks;
    if (api->SFValueGet(kNextKey, &value)) {
        // The reserve must lie on the device.
        if (value > m_dev_blocks || value < m_num_reserved_blks)
            Raise(553, __LINE__, m_layout.file, "the value of 'MON: Next Block of Reserved Area' is over range!");
        m_next_reserved_blk = value;
    }
}

void BBMgr_MonahansTable::ReadBootRomSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    if (!api->SFValueGet(m_spec_func_RBA_size, &m_num_reserved_blks))
        Raise(553, __LINE__, m_layout.file, "Missed Special Feature 'RBA area: Number of blocks'");
    if (m_num_reserved_blks > m_dev_blocks)
        Raise(553, __LINE__, m_layout.file, "the value of 'RBA area: Number of blocks' is over range!");
    if (TableBytes() >= m_page_size * m_dev_word_size)
        Raise(553, __LINE__, m_layout.file, "No Enough space for the BB table\n");
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_num_reserved_blks));

    std::uint32_t value = 0;
    m_reserve_top_down = true;
    // Without the setting the reserve is used from its end downward; when present, any value other
    // than 1 turns that to upward.
    if (api->SFValueGet(kDirectionKey, &value)) m_reserve_top_down = value == 1;
    m_update_ecc = true;
    m_next_reserved_blk = m_dev_blocks;
    if (api->SFValueGet(m_spec_func_RBA_start, &value)) {
        m_reserved_start_blk = value;
        // The end moves down only when the reserve stops short of the device end: start 1000 with
        // 20 blocks gives 1020, while start 1010 keeps 1024. The sum is 64 bits wide so that a
        // huge start value cannot wrap and pass as small.
        if (std::uint64_t(value) + m_num_reserved_blks < m_dev_blocks) m_next_reserved_blk = value + m_num_reserved_blks;
    } else {
        m_reserved_start_blk = m_dev_blocks - m_num_reserved_blks;
    }
}

std::uint32_t BBMgr_MonahansTable::NumBlocksProgGet()
{
    // The reserve size is taken off wherever the reserve lies. With 1024 blocks and 16 reserved, a
    // full image is cut to 1008 blocks and one of 500 stays whole.
    const std::uint32_t usable = m_dev_blocks - m_num_reserved_blks;
    return m_image_blocks < usable ? m_image_blocks : usable;
}

void BBMgr_MonahansTable::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t)
{
    for (unsigned i = 0; i < 4; ++i) {
        phys[i] = logical;
        if (!m_table_ok[i]) {
            // A failed socket has no table: nothing is placed there.
            phys[i] = kUnmapped;
            continue;
        }
        // The replacement array runs parallel to the bad-block list, so index j is valid only
        // while the list is the one BadBlocksReadNotify worked on.
        for (std::uint32_t j = 0; j < m_blk_bad_listed[i]; ++j)
            if (m_blk_bad_list[i][j].block == logical) {
                phys[i] = m_replace_blk_p[i][j];
                break;
            }
        // BadBlocksReadNotify checks the replacements of programmed blocks only, so a bad block
        // above that range can still hold an unusable number and ends here. Failed sockets have
        // left the loop body before this test.
        if (phys[i] >= m_dev_blocks) Raise(40, __LINE__, m_layout.file, nullptr);
    }
}

// The rank-th block (1-based) not listed bad on the socket, counted from the
// reserve's end downward or from its start upward; kUnmapped when none is left.
std::uint32_t BBMgr_MonahansTable::Replacement(std::uint32_t dut, std::uint32_t rank) const
{
    std::uint32_t found = 0;
    if (m_reserve_top_down) {
        // Counts down from the block under m_next_reserved_blk. With 1024 blocks and bad blocks 7
        // and 1023, rank 1 gives 1022 and rank 2 gives 1021. The scan may leave the reserve;
        // ReplacementFits turns such a result down.
        for (std::uint32_t c = m_next_reserved_blk; c-- > 0;)
            if (!IsListedBad(dut, c) && ++found == rank) return c;
        return kUnmapped;
    }
    // Not stopped at the device end either, so the caller has to check the number before using it.
    for (std::uint64_t c = m_reserved_start_blk; c < kUnmapped; ++c)
        if (!IsListedBad(dut, static_cast<std::uint32_t>(c)) && ++found == rank) return static_cast<std::uint32_t>(c);
    return kUnmapped;
}

// Whether a block the job programs may move to `replacement`: inside the
// reserve, on the device, and not a block the job programs itself.
bool BBMgr_MonahansTable::ReplacementFits(std::uint32_t replacement, std::uint32_t programmed) const
{
    if (replacement >= m_dev_blocks) return false;
    if (m_reserve_top_down) {
        // With an end of 1024 and 16 reserved blocks this accepts 1008 to 1023. The settings keep
        // m_next_reserved_blk at or above the reserve size, so the subtraction cannot wrap.
        if (replacement >= m_next_reserved_blk || replacement < m_next_reserved_blk - m_num_reserved_blks) return false;
    } else if (replacement < m_reserved_start_blk ||
               std::uint64_t(replacement) >= std::uint64_t(m_reserved_start_blk) + m_num_reserved_blks) {
        return false;
    }
    // Initialize takes only the top of the device out of map 1. A reserve set lower down can
    // therefore overlap blocks that are still selected, and a replacement there would collide with
    // the job's own data.
    return !(replacement < programmed && m_flashapi_p->BlockMapGet(1, replacement));
}

int BBMgr_MonahansTable::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    int answer = 0;
    const std::uint32_t programmed = NumBlocksProgGet();
    for (unsigned i = 0; i < 4; ++i) {
        // Cleared before the checks, so a socket rejected in this round does not keep the table of
        // an earlier read.
        m_table_ok[i] = false;
        const std::uint32_t n = m_blk_bad_listed[i];
        if (m_layout.boot_rom) dbgprintf("m_usBadBlkFound[skt] %d", static_cast<int>(m_blk_bad_found[i]));
        // Also bounds j for the writes to m_replace_blk_p, which is sized by the reserve.
        bool fits = n <= m_num_reserved_blks;
        for (std::uint32_t j = 0; fits && j < n; ++j) {
            const std::uint32_t b = m_blk_bad_list[i][j].block;
            // The rank is the number of listed blocks up to and including b, so it is at least 1
            // and does not depend on list order. With a reserve ending at 1024 and bad blocks 7
            // and 300, block 7 goes to 1023 and block 300 to 1022.
            std::uint32_t rank = 0;
            for (std::uint32_t k = 0; k < n; ++k)
                if (m_blk_bad_list[i][k].block <= b) ++rank;
            m_replace_blk_p[i][j] = Replacement(i, rank);
            // A bad block the job does not program may have an unfit replacement without failing
            // the socket.
            if (b < programmed && !ReplacementFits(m_replace_blk_p[i][j], programmed)) fits = false;
        }
        if (!fits) {
            char line[100];
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(i + 1)),
                          static_cast<int>(m_num_reserved_blks));
            if (replacement::FailSocket(*this, i, line)) answer = 1;
            continue;
        }
        // Removes an earlier table and any image bytes PageDataGet copied in, since a shorter list
        // would not overwrite all the old entries.
        std::memset(m_table_page_p[i], 0xFF, FullPageBytes());
        WriteTable(i);
        m_table_ok[i] = true;
    }
    return answer;
}

void BBMgr_MonahansTable::WriteTable(std::uint32_t dut)
{
    std::uint8_t* t = m_table_page_p[dut];
    // Bus order: the low byte first on 8 bits, each 16-bit word high byte first on 16.
    const auto put = [&](std::uint32_t at, std::uint32_t value) {
        const std::uint8_t lo = static_cast<std::uint8_t>(value), hi = static_cast<std::uint8_t>(value >> 8);
        t[at] = m_dev_word_size == 1 ? lo : hi;
        t[at + 1] = m_dev_word_size == 1 ? hi : lo;
    };
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        if (m_layout.boot_rom) Raise(553, __LINE__, m_layout.file, "Not Supportted A\n");
        dbgprintf("Not Supportted A\n");
        return;
    }
    const std::uint32_t n = m_blk_bad_listed[dut];
    put(0, 0x524E);
    // The count comes ahead of the pairs of bad block and replacement, each field 16 bits. On an
    // 8-bit bus, block 7 moved to 1023 is stored as 07 00 FF 03.
    put(2, n);
    const std::uint32_t threshold = m_next_reserved_blk - m_num_reserved_blks;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t b = m_blk_bad_list[dut][j].block;
        put(4 + 4 * j, b);
        // A bad block at or above the start of the reserve is listed with 0xFFFF, although
        // m_replace_blk_p holds a number for it too. With a threshold of 1008, block 1010 gets
        // 0xFFFF.
        put(6 + 4 * j, b >= threshold ? 0xFFFF : m_replace_blk_p[dut][j]);
    }
}

void BBMgr_MonahansTable::PlaceSpareCode(std::uint8_t* page) const
{
    const std::uint32_t main = m_page_size * m_dev_word_size;
    std::uint8_t* spare = page + main;
    MonahansLayout::Spare kind = m_layout.spare;
    // The OMAP layout is settled here into one of two others: any block count above zero selects
    // the six-byte code, and zero the internal layout.
    if (kind == MonahansLayout::Spare::kOmap)
        kind = m_omap_ecc_blk_cnt > 0 ? MonahansLayout::Spare::kSixByte : MonahansLayout::Spare::kInternal;
    switch (kind) {
    case MonahansLayout::Spare::kSixByte:
        ECC_Monahans_6BYTE_Place(page, main, m_dev_word_size);
        break;
    case MonahansLayout::Spare::kAtmel:
        for (std::uint32_t j = 0; j < main / kSector; ++j) {
            std::uint8_t a[6];
            ECC_Monahans_2_3BByte(page + kSector * j, a);
            // On a 16-bit bus without the swap setting the code bytes trade places in pairs, in
            // the order 1, 0, 3, 2, 5, 4. Four sectors of six bytes fill spare bytes 40 to 63.
            const bool pairs = m_dev_word_size == 2 && !m_ecc_byte_swap;
            for (unsigned k = 0; k < 6; ++k) spare[40 + 6 * j + k] = a[pairs ? k ^ 1u : k];
        }
        break;
    case MonahansLayout::Spare::kInternal:
        // No code is computed here: the second half of each 16-byte spare part is set to 0xFF,
        // bytes 8 to 15 for the first sector.
        for (std::uint32_t j = 0; j < main / kSector; ++j) std::memset(spare + 8 + 16 * j, 0xFF, 8);
        break;
    case MonahansLayout::Spare::kBch: {
        std::uint8_t e[kBootRomEccBytes];
        CalBootRomEcc(page, e);
        // The code is stored last byte first. On a 16-bit bus each pair is exchanged as well, so
        // spare byte 32 gets e[28] and byte 33 gets e[29].
        for (unsigned m = 0; m < kBootRomEccBytes; ++m)
            spare[32 + m] = e[m_dev_word_size == 2 ? (29 - m) ^ 1u : 29 - m];
        break;
    }
    // Not reached, because the layout was replaced before the switch.
    case MonahansLayout::Spare::kOmap:
        break;
    }
}

void BBMgr_MonahansTable::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, m_layout.file, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0) return;
    if (page == m_pages_per_blk - 1) {
        // Saved before the loop, which overwrites data[0] with the first socket's own page.
        const std::uint8_t* image = data[0];
        const std::uint32_t from = TableBytes();
        mode = DATA_MODE_PER_SKT;
        for (unsigned i = 0; i < 4; ++i) {
            if (!m_table_ok[i]) {
                data[i] = nullptr;
                continue;
            }
            // The image supplies what follows the table, while the table bytes win over the image.
            // This has to come before PlaceSpareCode, which computes its code from the finished
            // page.
            if (image) std::memcpy(m_table_page_p[i] + from, image + from, FullPageBytes() - from);
            if (m_update_ecc) PlaceSpareCode(m_table_page_p[i]);
            data[i] = m_table_page_p[i];
        }
        return;
    }
    // Covers the 23 pages just before the table page: with 64 pages per block, pages 40 to 62. The
    // page-count test comes first so that the unsigned subtraction cannot wrap; 24 pages give a
    // lower limit of 0.
    if (m_force_fill_ff && m_pages_per_blk > kForceFillPages && page >= m_pages_per_blk - kForceFillPages - 1) {
        mode = DATA_MODE_COMMON;
        DropPageData(data);
    }
}

void BBMgr_MonahansTable::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                                          ImagePageInfo& window)
{
    // The image position: no table page is substituted.
    BadBlockMgr::PageDataGetRead(block, page, destination, window);
}

// Shared by Initialize, which takes new buffers right after, and the destructor. It leaves
// m_table_ok alone, so a caller that goes on using the object has to reset the flags, as
// Initialize does.
void BBMgr_MonahansTable::FreeBuffers()
{
    for (unsigned i = 0; i < 4; ++i) {
        std::uint8_t* replace = reinterpret_cast<std::uint8_t*>(m_replace_blk_p[i]);
        HostBufferGiveBack(m_flashapi_p, replace);
        m_replace_blk_p[i] = nullptr;
    }
    HostBuffersGiveBack(m_flashapi_p, m_table_page_p);
}

BBMgr_MonahansTable::~BBMgr_MonahansTable()
{
    FreeBuffers();
    dbgprintf("%s: dtor\n", m_layout.name);
}
