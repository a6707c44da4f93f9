// "WSP NAND Training": the image covers the whole device; every bad block of
// the user area is replaced by a block of the reserve behind it, and the two
// highest good blocks (the table blocks, logical m_dev_blocks - 1 and - 2)
// take the image's two last blocks with each socket's tables laid over them.
//
// Device blocks:
//   0 .. m_usRBAStartNo - 1                user blocks, at their own numbers
//   m_usRBAStartNo .. m_dev_blocks - 3     "Bad Block Table Size" replacement blocks
//   the two highest good blocks            first (highest) and second table block
//
// Table block pages, per socket, over the image's page (H = half the main area):
//   page 0              bytes 12-13: the first replacement block not taken
//   page 3              bytes 0 .. "Bit Mask Table Size" - 1: the bit mask, bit (b mod 8)
//                       of byte b / 8 cleared for each bad user block b
//   pages 4 .. 3 + N    the bad-block table, H bytes a page (N = its bytes / H rounded
//                       up): the bad user blocks in list order, 16 bits each, then 0xFF
//   other pages         the image's own
// On a 16-bit bus the overlays are laid over the byte-swapped page.  A 2048-
// byte main area gets a 22-bit code per 256 bytes in the spare (BitIndexParity256):
// chunk c's two 16-bit halves, low byte first, at spare byte 16 (c / 2) + 8 + 4 (c mod 2).
// Main areas of 512 words or less get none; other sizes are refused.
#include <cstdio>
#include <cstring>
#include <new>

#include "../partition/PartitionMaps.h"
#include "GbbmPages.h"
#include "LittleEndian.h"
#include "ReservedArea.h"
#include "codes/Hamming.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MTK_WSP";
const char kBbtSizeKey[] = "Bad Block Table Size";
const char kBitMaskSizeKey[] = "Bit Mask Table Size";
constexpr std::uint32_t kCodedMainBytes = 2048;
constexpr std::uint32_t kChunkBytes = 256;
constexpr std::uint32_t kHeaderPage = 0, kBitMaskPage = 3, kFirstTablePage = 4;
constexpr std::uint32_t kHeaderField = 12;  // page 0 bytes 12-13
constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

}  // namespace

class BBMgr_MTK_WSP : public BadBlockMgr, protected replacement::ReservedAreas {
public:
    explicit BBMgr_MTK_WSP(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_bus_width(dev_width) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_WSP>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t) override
    {
        return replacement::WordsProgPerPage(*this, *this, block);
    }
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) override
    {
        return replacement::WordsReadPerPage(*this);
    }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override
    {
        const int base = BadBlockMgr::BadBlocksReadNotify();
        return base ? base : CalculateReplacementBlks();
    }
    void NewImageDataNotify() override {}
    ~BBMgr_MTK_WSP() override;

    // Table blocks, replacements and tables of every socket; nonzero when a
    // failure report left no active socket.
    virtual int CalculateReplacementBlks();

    // The 22-bit codes of a 2048-byte main area into its spare.
    void UpdateECCLargeBlk(const std::uint8_t* main, std::uint8_t* spare);

private:
    std::uint8_t* TakeBuffer(std::uint32_t bytes);
    // Table pages of the bad-block table: its bytes over half a main area, rounded up.
    std::uint32_t TablePages() const
    {
        const std::uint32_t half = m_mainarea_sz_bytes / 2;
        return half ? (m_usBBTSize + half - 1) / half : 0;
    }

    [[maybe_unused]] std::uint8_t m_bus_width;  // the constructor's width (not used further)
    std::uint32_t m_usBitMaskSize = 0;          // "Bit Mask Table Size", bytes
    std::uint32_t m_usBBTSize = 0;              // "Bad Block Table Size": bytes, replacement blocks, m_blk_bad_max
    std::uint32_t m_dwPageBytes = 0;            // page with spare, bytes
    std::uint32_t m_dwNextFreeBlk[4] = {};      // per socket: the first replacement block not taken
    std::uint8_t* m_pBBT[4] = {};               // per socket: bad-block table, m_usBBTSize bytes
    std::uint8_t* m_pBitMask[4] = {};           // per socket: bit mask, m_usBitMaskSize bytes
    std::uint8_t* m_pPageBuf[4] = {};           // per socket: a table block's page
    std::uint32_t m_dwTableBlk[4][2] = {};      // per socket: first (highest) and second table block
};

BBMgr_MTK_WSP::~BBMgr_MTK_WSP()
{
    for (int s = 0; s < 4; ++s) {
        delete[] m_pBBT[s];
        delete[] m_pBitMask[s];
        delete[] m_pPageBuf[s];
    }
}

std::uint8_t* BBMgr_MTK_WSP::TakeBuffer(std::uint32_t bytes)
{
    auto* buffer = new (std::nothrow) std::uint8_t[bytes ? bytes : 1];
    if (!buffer) Raise(553, __LINE__, kFile, "Allocation of table buffers Failed.");
    std::memset(buffer, 0xFF, bytes);
    return buffer;
}

void BBMgr_MTK_WSP::Initialize()
{
    SFValueGetPrivate(kBbtSizeKey, &m_usBBTSize, __LINE__, kFile);
    SFValueGetPrivate(kBitMaskSizeKey, &m_usBitMaskSize, __LINE__, kFile);
    dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
    dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
    // The reserve and the table blocks must leave a user area, before the
    // lists are sized from the reserve.
    if (std::uint64_t(m_usBBTSize) + 2 >= m_dev_blocks) Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");

    m_usRBABlkAmount = m_usBBTSize + 2;
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    m_usUBAStartNo = 0;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    m_dwPageBytes = (m_page_size + m_spare_size) * m_dev_word_size;

    if (m_page_size > 512 && m_mainarea_sz_bytes != kCodedMainBytes) gbbm::RefusePageSize(*this, m_page_size, kFile);
    // The bit mask covers every user block and lies in one main area; the
    // bad-block table's pages lie in the block.
    if (std::uint64_t(m_usBitMaskSize) * 8 < m_usRBAStartNo || m_usBitMaskSize > m_mainarea_sz_bytes)
        partition::RaiseInvalidSetting(*this, kBitMaskSizeKey, __LINE__, kFile);
    if (std::uint64_t(kFirstTablePage) + TablePages() > m_pages_per_blk)
        partition::RaiseInvalidSetting(*this, kBbtSizeKey, __LINE__, kFile);
    for (int s = 0; s < 4; ++s) {
        if (!m_pBBT[s]) m_pBBT[s] = TakeBuffer(m_usBBTSize);
        if (!m_pBitMask[s]) m_pBitMask[s] = TakeBuffer(m_usBitMaskSize);
        if (!m_pPageBuf[s]) m_pPageBuf[s] = TakeBuffer(m_dwPageBytes);
    }

    // Image blks, UBA and RBA as the replacement family checks them; the user
    // area is what the image leaves beside the reserve.
    replacement::CheckAreas(*this, *this, kFile);

    for (std::uint32_t b = m_usRBAStartNo; b + 2 < m_dev_blocks; ++b) m_flashapi_p->BlockMapSet(1, b, false);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 2, true);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 1, true);
    m_flashapi_p->BlockMapCommit();
}

int BBMgr_MTK_WSP::CalculateReplacementBlks()
{
    int none_left = 0;
    const std::uint32_t entries = m_usBBTSize / 2;
    for (std::uint32_t s = 0; s < 4; ++s) {
        std::memset(m_pBitMask[s], 0xFF, m_usBitMaskSize);
        std::int64_t t = std::int64_t(m_dev_blocks) - 1;
        while (t > 0 && IsListedBad(s, static_cast<std::uint32_t>(t))) --t;
        m_dwTableBlk[s][0] = static_cast<std::uint32_t>(t--);
        while (t > 0 && IsListedBad(s, static_cast<std::uint32_t>(t))) --t;
        m_dwTableBlk[s][1] = static_cast<std::uint32_t>(t);

        std::uint32_t below = 0;  // bad user blocks, the table's entries
        m_dwNextFreeBlk[s] = m_usRBAStartNo;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            BadBlkTable& entry = m_blk_bad_list[s][e];
            if (entry.block >= m_usRBAStartNo) {
                entry.replacement = entry.block;
                continue;
            }
            while (IsListedBad(s, m_dwNextFreeBlk[s])) ++m_dwNextFreeBlk[s];
            m_pBitMask[s][entry.block / 8] &= static_cast<std::uint8_t>(~(1u << (entry.block % 8)));
            entry.replacement = m_dwNextFreeBlk[s]++;
            ++below;
        }
        if (below > entries || m_dwNextFreeBlk[s] - 1 >= m_dwTableBlk[s][1]) {
            char text[96];
            std::snprintf(text, sizeof text, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                          static_cast<int>(m_blk_bad_listed[s]), static_cast<int>(s + 1));
            if (replacement::FailSocket(*this, s, text)) none_left = 1;
            continue;
        }
        std::memset(m_pBBT[s], 0xFF, m_usBBTSize);
        std::uint32_t k = 0;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e)
            if (m_blk_bad_list[s][e].block < m_usRBAStartNo) Store16LE(m_pBBT[s] + 2 * k++, m_blk_bad_list[s][e].block);
    }
    return none_left;
}

void BBMgr_MTK_WSP::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical > NumBlocksProgGet()) Raise(40, __LINE__, kFile, nullptr);
    if (logical < m_dwUserBlkAmount) {
        replacement::TranslateUserBlock(*this, *this, logical, phys, kFile);
        return;
    }
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (logical + 1 == m_dev_blocks)
            phys[s] = m_dwTableBlk[s][0];
        else if (logical + 2 == m_dev_blocks)
            phys[s] = m_dwTableBlk[s][1];
        else
            phys[s] = kNoBlock;  // a replacement block's logical number: it holds no image block
    }
}

void BBMgr_MTK_WSP::UpdateECCLargeBlk(const std::uint8_t* main, std::uint8_t* spare)
{
    for (std::uint32_t c = 0; c < kCodedMainBytes / kChunkBytes; ++c) {
        std::uint16_t set = 0, clear = 0;
        BitIndexParity256(main + kChunkBytes * c, &set, &clear);
        std::uint8_t* slot = spare + 16 * (c / 2) + 8 + 4 * (c % 2);
        Store16LE(slot, set);
        Store16LE(slot + 2, clear);
    }
}

void BBMgr_MTK_WSP::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                ImagePageInfo& window)
{
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    if (block < m_dwUserBlkAmount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_COMMON;
    if (block + 2 < m_dev_blocks) {
        for (int s = 0; s < 4; ++s) data[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const std::uint32_t half = m_mainarea_sz_bytes / 2;
    const bool table_page = page >= kFirstTablePage && page < kFirstTablePage + TablePages();
    if (page != kHeaderPage && page != kBitMaskPage && !table_page) return;

    if (page == kBitMaskPage) dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    if (table_page) dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    const bool wide = m_dev_word_size == 2;
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < 4; ++s) {
        std::uint8_t* out = m_pPageBuf[s];
        std::memcpy(out, image, m_dwPageBytes);
        if (wide) SwapEndianBuff(out, m_dwPageBytes);
        if (page == kHeaderPage) {
            Store16LE(out + kHeaderField, m_dwNextFreeBlk[s]);
        } else if (page == kBitMaskPage) {
            std::memcpy(out, m_pBitMask[s], m_usBitMaskSize);
        } else {
            const std::uint32_t from = (page - kFirstTablePage) * half;
            const std::uint32_t rest = m_usBBTSize - from;
            std::memcpy(out, m_pBBT[s] + from, rest < half ? rest : half);
        }
        if (m_page_size > 512) UpdateECCLargeBlk(out, out + m_mainarea_sz_bytes);
        if (wide) SwapEndianBuff(out, m_dwPageBytes);
        data[s] = out;
    }
    mode = DATA_MODE_PER_SKT;
}

BB_SCHEME_REGISTER(BBMgr_MTK_WSP::Construct, "WSP NAND Training", 148);
