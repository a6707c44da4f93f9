// "MTK_MTD_MP" (ID 214, the TD_HIFFS relocation table): a reserved area of
// M + 2 blocks at the device's end, R = D - M - 2 .. D - 1 (M =
// m_blk_bad_max).  A bad user block (below R) is replaced by a reserved
// block taken from D - 1 down; the first two good reserved blocks are the
// map blocks, whose page 0 carries the socket's map sector:
//
//   0..3      0E C7 B3 5D
//   4         version: 1 on the first map block, 0 on the second
//   5..11     00
//   12 + 4i   entry of reserved block R + i (i = 0 .. M + 1):
//             FF FF FF 00 unused, FC FF FF 00 map block, F9 FF FF 00 bad,
//             u0 u1 u2 00 the replacement of user block u
//   ..491     FF
//   492..507  00
//   508..511  sum of the 127 little-endian words 0..507, little-endian
//   the rest of the page, spare included, FF
//
// The map blocks are logical P - M - 2 (first) and P - M - 1 (second), P =
// NumBlocksProgGet(); every other logical block from R on is left out of
// map 1, so no image block lands on a replacement.
#include <cstdio>
#include <cstring>
#include <new>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "LittleEndian.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_TD_HIFFS";

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kEntriesAt = 12;
constexpr std::uint32_t kZerosAt = 492;
constexpr std::uint32_t kSumAt = 508;
constexpr std::uint32_t kMostBadAllowed = 118;  // entries 0 .. M + 1 must end before the zero field
constexpr std::uint8_t kHeader[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr std::uint8_t kMapEntry = 0xFC;
constexpr std::uint8_t kBadEntry = 0xF9;

}  // namespace

class BBMgr_TD_HIFFS : public BadBlockMgr {
public:
    explicit BBMgr_TD_HIFFS(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_TD_HIFFS: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_TD_HIFFS>(params); }

    // The page buffers (once), the limits (553 "Too many bad block allowed"
    // above 118, "Image blks too few for 'BBM map blocks'" for an image
    // without room for the map blocks), the map blocks in map 1 and the rest
    // of the reserved area out of it.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The image page; page 0 of a map block: each socket's map sector.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then each socket's map blocks, replacements and sectors.
    int BadBlocksReadNotify() override;
    ~BBMgr_TD_HIFFS() override;

private:
    void BuildMapSectors(std::uint32_t dut);

    std::uint32_t m_map_blk_1 = 0;         // logical P - M - 1: the second map block
    std::uint32_t m_map_blk_2 = 0;         // logical P - M - 2: the first map block
    std::uint32_t m_rsv_start = 0;         // R
    std::uint32_t m_Map_PhyBlk_1[4] = {};  // per DUT, the second good block from R
    std::uint32_t m_Map_PhyBlk_2[4] = {};  // per DUT, the first good block from R
    std::uint8_t* m_map_buf_1[4] = {};     // per DUT, one page: the version-0 copy (run-time heap)
    std::uint8_t* m_map_buf_2[4] = {};     // per DUT, one page: the version-1 copy
};

void BBMgr_TD_HIFFS::Initialize()
{
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    if (m_buf_sz_bytes < kSectorBytes) Raise(40, __LINE__, kFile, nullptr);  // no room for the sector
    for (std::uint8_t** buffers : {m_map_buf_1, m_map_buf_2})
        for (int i = 0; i < 4; ++i) {
            if (!buffers[i]) buffers[i] = new (std::nothrow) std::uint8_t[m_buf_sz_bytes];
            if (!buffers[i]) Raise(553, __LINE__, kFile, "Allocation of map sector Failed.");
            std::memset(buffers[i], 0xFF, m_buf_sz_bytes);
        }

    const std::uint32_t M = m_blk_bad_max;
    if (M > kMostBadAllowed) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                      static_cast<int>(M));
        m_flashapi_p->EvtLogPost(text);
        Raise(553, __LINE__, kFile, "Too many bad block allowed");
    }
    // Also keeps R = D - M - 2 from wrapping: P <= D.
    const std::uint32_t P = NumBlocksProgGet();
    if (P < M + 2) Raise(553, __LINE__, kFile, "Image blks too few for 'BBM map blocks'");
    m_map_blk_1 = P - M - 1;
    m_map_blk_2 = P - M - 2;
    char text[200];
    std::snprintf(text, sizeof text,
                  "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  static_cast<int>(m_map_blk_1), static_cast<int>(m_map_blk_2));
    m_flashapi_p->EvtLogPost(text);
    m_rsv_start = m_dev_blocks - M - 2;

    for (std::uint32_t l = m_rsv_start; l < P; ++l)
        if (l != m_map_blk_1 && l != m_map_blk_2) m_flashapi_p->BlockMapSet(1, l, false);
    m_flashapi_p->BlockMapSet(1, m_map_blk_1, true);
    m_flashapi_p->BlockMapSet(1, m_map_blk_2, true);
    m_flashapi_p->BlockMapCommit();
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS()
{
    dbgprintf("BBMgr_TD_HIFFS: dtor\n");
    for (std::uint8_t** buffers : {m_map_buf_1, m_map_buf_2})
        for (int i = 0; i < 4; ++i) {
            delete[] buffers[i];
            buffers[i] = nullptr;
        }
}

void BBMgr_TD_HIFFS::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (logical == m_map_blk_1) {
            phys[i] = m_Map_PhyBlk_1[i];
        } else if (logical == m_map_blk_2) {
            phys[i] = m_Map_PhyBlk_2[i];
        } else {
            phys[i] = logical;
            for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e)
                if (m_blk_bad_list[i][e].block == logical) phys[i] = m_blk_bad_list[i][e].replacement;
        }
    }
}

void BBMgr_TD_HIFFS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                 ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || (block != m_map_blk_1 && block != m_map_blk_2)) return;
    mode = DATA_MODE_PER_SKT;
    for (int i = 0; i < 4; ++i) data[i] = block == m_map_blk_1 ? m_map_buf_1[i] : m_map_buf_2[i];
}

int BBMgr_TD_HIFFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    // Counted from R: the first two good reserved blocks.  The base checks
    // leave at most M listed, so two of the M + 2 are good.
    BlockNumTranslate_Skip(m_rsv_start + 1, m_Map_PhyBlk_1, m_rsv_start);
    BlockNumTranslate_Skip(m_rsv_start, m_Map_PhyBlk_2, m_rsv_start);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", static_cast<unsigned>(m_Map_PhyBlk_1[0]),
              static_cast<unsigned>(m_Map_PhyBlk_1[1]), static_cast<unsigned>(m_Map_PhyBlk_1[2]),
              static_cast<unsigned>(m_Map_PhyBlk_1[3]));
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", static_cast<unsigned>(m_Map_PhyBlk_2[0]),
              static_cast<unsigned>(m_Map_PhyBlk_2[1]), static_cast<unsigned>(m_Map_PhyBlk_2[2]),
              static_cast<unsigned>(m_Map_PhyBlk_2[3]));
    for (std::uint32_t i = 0; i < 4; ++i) BuildMapSectors(i);
    return 0;
}

void BBMgr_TD_HIFFS::BuildMapSectors(std::uint32_t dut)
{
    const std::uint32_t R = m_rsv_start, M = m_blk_bad_max;
    std::uint8_t* sector = m_map_buf_2[dut];
    std::memset(sector, 0xFF, m_buf_sz_bytes);
    std::memcpy(sector, kHeader, sizeof kHeader);
    sector[4] = 1;
    std::memset(sector + 5, 0, 7);
    auto entry = [&](std::uint32_t block) { return sector + kEntriesAt + 4 * (block - R); };
    for (std::uint32_t i = 0; i < M + 2; ++i) entry(R + i)[3] = 0x00;
    entry(m_Map_PhyBlk_1[dut])[0] = kMapEntry;
    entry(m_Map_PhyBlk_2[dut])[0] = kMapEntry;

    BadBlkTable* list = m_blk_bad_list[dut];
    const std::uint32_t n = m_blk_bad_listed[dut];
    for (std::uint32_t k = 0; k < n; ++k) {
        if (list[k].block >= R) {
            list[k].replacement = list[k].block;
            entry(list[k].block)[0] = kBadEntry;
            continue;
        }
        // From the top down, past the reserved blocks that are bad.
        std::uint32_t c = k == 0 ? m_dev_blocks - 1 : list[k - 1].replacement - 1;
        for (std::uint32_t e = n; e-- > 0;)
            if (list[e].block == c) --c;
        // At most M listed: the M + 2 reserved blocks hold every replacement above the map blocks.
        if (c < R || c >= m_dev_blocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: replacement in reserved area");
        list[k].replacement = c;
        std::uint8_t* at = entry(c);
        for (int b = 0; b < 3; ++b) at[b] = static_cast<std::uint8_t>(list[k].block >> (8 * b));
    }
    std::memset(sector + kZerosAt, 0, kSumAt - kZerosAt);
    std::uint32_t sum = 0;
    for (std::uint32_t at = 0; at < kSumAt; at += 4) sum += Load32LE(sector + at);
    Store32LE(sector + kSumAt, sum);

    std::uint8_t* copy = m_map_buf_1[dut];
    std::memcpy(copy, sector, m_buf_sz_bytes);
    copy[4] = 0;
    Store32LE(copy + kSumAt, sum - 1);
}

BB_SCHEME_REGISTER(BBMgr_TD_HIFFS::Construct, "MTK_MTD_MP", 214);
