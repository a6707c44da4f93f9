// "Samsung Windows CE style": good blocks stay at their numbers, bad blocks
// are replaced by good blocks taken downward from the device's end, and each
// socket's replacements go into the BFFI table in its highest good block (the
// table block, logical block m_dev_blocks - m_blk_bad_max - 1).  The image is
// written one page on: device page P of a block holds image page P + 1, the
// block's last page the next block's page 0; the image's first page is page
// 0 of the table block, and the table follows in pages 1 and up.
//
// BFFI table, 16-bit words, little-endian, laid out m_page_size words of
// entries and then an m_spare_size-word gap per table page:
//   word 0                       the count of bad blocks met (m_dwBadCount)
//   word 1 + b + q x m_spare_size, q = (b + 1) / m_page_size
//                                block b's entry: 0xFFFF good, else its replacement
//   the gap of a complete page   the image's first spare, with bytes 8..10 the
//                                make_ecc_512 code of the 512 bytes that begin
//                                m_page_size words before the gap (computed once
//                                word 0 holds the count); a partly filled page
//                                gets none
// On a 16-bit bus the layout is the device's own page; on an 8-bit bus the
// entries run on past the main area (block 1023's entry is spare bytes 0-1
// of the table block's page 1 here): a socket with a bad block whose entry
// lies in a spare area, where the engine reads bad-block marks, is failed.
#include <cstdio>

#include "../skip/SchemeHeap.h"
#include "BadBlockMgr.h"
#include "ReservedArea.h"
#include "codes/Hamming.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_SamMS";
constexpr std::uint32_t kGood = 0xFFFF;
constexpr std::uint32_t kCodeAt = 8;      // the gap's code bytes 8..10
constexpr std::uint32_t kCodedBytes = 512;

}  // namespace

class BBMgr_SamMS : public BadBlockMgr {
public:
    explicit BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_dwSpareBytes(m_spare_size * m_dev_word_size)
    {
        m_blk_bad_max = blk_bad_max;
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SamMS>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return replacement::BlocksBesideReserve(*this); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SamMS() override;

    // The address of block `block`'s entry in a table.
    std::uint8_t* GetPointerToBlockInBBFI(std::uint8_t* table, std::uint32_t block) const
    {
        return table + EntryOffset(block);
    }

private:
    struct Record {
        std::uint32_t m_dwBFFIBlk;      // the table block
        std::uint32_t m_dwBadCount;     // bad blocks met, written as word 0
        std::uint32_t m_dwNextReplBlk;  // next replacement candidate
        std::uint8_t* m_pBFFI;          // the table, m_dwBFFISize bytes, host heap
    };

    std::uint32_t TableLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    std::uint64_t EntryOffset(std::uint32_t block) const
    {
        const std::uint64_t q = (std::uint64_t(block) + 1) / m_page_size;
        return 2 * (1 + std::uint64_t(block) + q * m_spare_size);
    }
    // Table pages whose entries are all written (the count word's page counts).
    std::uint32_t CompletePages() const
    {
        return static_cast<std::uint32_t>((std::uint64_t(m_dev_blocks) + 1) / m_page_size);
    }
    std::uint64_t GapOffset(std::uint32_t page) const
    {
        return 2 * ((std::uint64_t(page) + 1) * m_page_size + std::uint64_t(page) * m_spare_size);
    }
    bool TableFits() const;
    void FillGaps(std::uint8_t* table);
    // Builds socket s's table; true when it fails the socket (the report's
    // answer in none_left).
    bool BuildTable(std::uint32_t s, int& none_left);
    bool FailSocket(std::uint32_t s, const char* text, int& none_left);

    Record m_rec[4] = {};
    bool m_bMarkInSpare[4] = {};               // per socket: its table has an entry on a mark position
    std::uint8_t* m_pImagePage0Buf = nullptr;  // the image's first page, host heap
    std::uint8_t* m_pNextPageBuf = nullptr;    // page 0 of the block after a window, host heap
    std::uint8_t* m_pSpareCopyBuf = nullptr;   // the image's first spare, host heap
    std::uint32_t m_dwBFFISize = 0;            // (m_pages_per_blk - 1) x m_page_sz_bytes
    std::uint32_t m_dwSpareBytes;              // m_spare_size x m_dev_word_size
};

BBMgr_SamMS::~BBMgr_SamMS()
{
    HostBufferGiveBack(m_flashapi_p, m_pImagePage0Buf);
    HostBufferGiveBack(m_flashapi_p, m_pNextPageBuf);
    HostBufferGiveBack(m_flashapi_p, m_pSpareCopyBuf);
    for (Record& r : m_rec) HostBufferGiveBack(m_flashapi_p, r.m_pBFFI);
}

bool BBMgr_SamMS::TableFits() const
{
    if (m_page_size == 0 || m_dev_blocks == 0) return false;
    const std::uint64_t size = m_dwBFFISize;
    if (EntryOffset(m_dev_blocks - 1) + 2 > size) return false;
    const std::uint32_t complete = CompletePages();
    if (complete == 0) return true;
    const std::uint64_t gap = GapOffset(complete - 1);
    return gap + m_dwSpareBytes <= size && gap + kCodedBytes <= size + std::uint64_t(m_page_size) * m_dev_word_size;
}

void BBMgr_SamMS::Initialize()
{
    if (!m_pImagePage0Buf)
        m_pImagePage0Buf = HostBufferTake(m_flashapi_p, m_page_sz_bytes, 0xFF, "Allocation of image page 0 Failed.",
                                          __LINE__, kFile);
    if (!m_pNextPageBuf)
        m_pNextPageBuf = HostBufferTake(m_flashapi_p, m_page_sz_bytes, 0xFF, "Allocation of next page Failed.",
                                        __LINE__, kFile);
    if (!m_pSpareCopyBuf)
        m_pSpareCopyBuf = HostBufferTake(m_flashapi_p, m_dwSpareBytes, 0xFF, "Allocation of spare copy Failed.",
                                         __LINE__, kFile);
    // Bytes the host does not deliver stay 0xFF.
    for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k) m_pImagePage0Buf[k] = 0xFF;
    ImagePageInfo fetch{};
    fetch.beg_data_p = m_pImagePage0Buf;
    m_flashapi_p->ImageBufGet(0, &fetch, m_page_sz_bytes);
    for (std::uint32_t k = 0; k < m_dwSpareBytes; ++k) m_pSpareCopyBuf[k] = m_pImagePage0Buf[m_mainarea_sz_bytes + k];

    m_dwBFFISize = (m_pages_per_blk - 1) * m_page_sz_bytes;
    if (m_pages_per_blk < 2 || !TableFits()) Raise(553, __LINE__, kFile, "Bad pBFFI");
    for (Record& r : m_rec)
        if (!r.m_pBFFI)
            r.m_pBFFI = HostBufferTake(m_flashapi_p, m_dwBFFISize, 0xFF, "Allocation of BFFI Failed.", __LINE__, kFile);
    BadBlockMgr::Initialize();
}

bool BBMgr_SamMS::FailSocket(std::uint32_t s, const char* format, int& none_left)
{
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(SocketNumChange(s + 1)));
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), 0, 1) == 0)
        none_left = 1;
    return true;
}

void BBMgr_SamMS::FillGaps(std::uint8_t* table)
{
    const std::uint32_t main_bytes = m_page_size * m_dev_word_size;
    for (std::uint32_t page = 0; page < CompletePages(); ++page) {
        std::uint8_t* gap = table + GapOffset(page);
        for (std::uint32_t k = 0; k < m_dwSpareBytes; ++k) gap[k] = m_pSpareCopyBuf[k];
        make_ecc_512(gap - main_bytes);
        for (std::uint32_t k = 0; k < 3 && kCodeAt + k < m_dwSpareBytes; ++k) gap[kCodeAt + k] = ecc_gen[k];
    }
}

bool BBMgr_SamMS::BuildTable(std::uint32_t s, int& none_left)
{
    const char* const too_many = "Number of bad blocks exceeds maximum on dut%d";
    Record& r = m_rec[s];
    std::uint8_t* table = r.m_pBFFI;
    r.m_dwBadCount = 0;
    r.m_dwNextReplBlk = 0;
    m_bMarkInSpare[s] = false;
    for (std::uint32_t k = 0; k < m_dwBFFISize; ++k) table[k] = 0xFF;

    // The table block: the highest good block, no lower than the reserve allows.
    const std::int64_t lowest_table = std::int64_t(m_dev_blocks) - m_blk_bad_max - 2;
    r.m_dwBFFIBlk = m_dev_blocks - 1;
    while (IsListedBad(s, r.m_dwBFFIBlk) && std::int64_t(r.m_dwBFFIBlk) > lowest_table) {
        ++r.m_dwBadCount;
        --r.m_dwBFFIBlk;
    }
    if (r.m_dwBadCount >= m_blk_bad_max) return FailSocket(s, too_many, none_left);

    std::uint16_t candidate = static_cast<std::uint16_t>(r.m_dwBFFIBlk - 1);
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
        std::uint8_t* entry = GetPointerToBlockInBBFI(table, b);
        std::uint32_t value = kGood;
        if (IsListedBad(s, b)) {
            ++r.m_dwBadCount;
            while (IsListedBad(s, candidate) && r.m_dwBadCount <= m_blk_bad_max) {
                --candidate;
                ++r.m_dwBadCount;
            }
            value = candidate--;
        }
        entry[0] = static_cast<std::uint8_t>(value);
        entry[1] = static_cast<std::uint8_t>(value >> 8);
    }
    r.m_dwNextReplBlk = candidate;
    table[0] = static_cast<std::uint8_t>(r.m_dwBadCount);
    table[1] = static_cast<std::uint8_t>(r.m_dwBadCount >> 8);
    FillGaps(table);

    // An entry in a page's spare would be read as that page's bad-block mark:
    // the socket's table is not handed out.
    std::uint32_t marked = m_dev_blocks;
    for (std::uint32_t b = 0; b < m_dev_blocks && marked == m_dev_blocks; ++b) {
        const std::uint64_t at = EntryOffset(b) % m_page_sz_bytes;
        const std::uint8_t* entry = GetPointerToBlockInBBFI(table, b);
        if (at + 2 > m_mainarea_sz_bytes && (entry[0] != 0xFF || entry[1] != 0xFF)) marked = b;
    }
    m_bMarkInSpare[s] = marked < m_dev_blocks;
    if (r.m_dwBadCount >= m_blk_bad_max) return FailSocket(s, too_many, none_left);
    if (m_bMarkInSpare[s]) {
        char format[96];
        std::snprintf(format, sizeof format, "BFFI entry of block %d is on the bad block mark on dut%%d",
                      static_cast<int>(marked));
        return FailSocket(s, format, none_left);
    }
    return false;
}

int BBMgr_SamMS::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int none_left = 0;
    for (std::uint32_t s = 0; s < 4; ++s) BuildTable(s, none_left);
    return none_left;
}

void BBMgr_SamMS::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (logical == TableLogical()) {
            phys[s] = m_rec[s].m_dwBFFIBlk;
            continue;
        }
        const std::uint8_t* entry = GetPointerToBlockInBBFI(m_rec[s].m_pBFFI, logical);
        const std::uint32_t value = entry[0] | (std::uint32_t(entry[1]) << 8);
        phys[s] = value == kGood ? logical : value;
    }
}

void BBMgr_SamMS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                              ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    if (block == TableLogical()) {
        if (page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
        if (page > 0 && m_dwBFFISize < m_page_sz_bytes) Raise(553, __LINE__, kFile, "Bad pBFFI");
        for (std::uint32_t s = 0; s < 4; ++s) {
            data[s] = page == 0 ? m_pImagePage0Buf : m_rec[s].m_pBFFI + (page - 1) * m_page_sz_bytes;
            if (page > 0 && m_bMarkInSpare[s]) data[s] = nullptr;
        }
        mode = DATA_MODE_PER_SKT;
        return;
    }
    if (page + 1 < m_pages_per_blk) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
        return;
    }
    // The last page holds page 0 of the next block, which lies outside a
    // window that ends here.
    if (block + 1 == window.first_block + window.num_blocks) {
        for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k) m_pNextPageBuf[k] = 0xFF;
        ImagePageInfo fetch{};
        fetch.beg_data_p = m_pNextPageBuf;
        const std::uint64_t offset = (std::uint64_t(block) + 1) * m_pages_per_blk * m_page_sz_bytes;
        m_flashapi_p->ImageBufGet(offset, &fetch, m_page_sz_bytes);
        for (std::uint32_t s = 0; s < 4; ++s) data[s] = m_pNextPageBuf;
        return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, window);
}

BB_SCHEME_REGISTER(BBMgr_SamMS::Construct, "Samsung Windows CE style", 16);
