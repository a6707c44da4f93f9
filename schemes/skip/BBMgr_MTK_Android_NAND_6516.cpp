// "MTK Android Nand Writer 6516": "Skip Bad Blocks" with one logical block
// more, the mark block, always placed in the device's last block.  Its pages
// (p = pages per block):
//   0, 1, p - 4, p - 2  mark page: MARK (41 bytes, with its 0) from byte 0,
//                       0x00 at byte 2 * (main bytes / 2 + mark position),
//                       0xFF elsewhere
//   p - 1               list page, per socket, once the first power-up has
//                       listed the bad blocks: 32-bit big-endian block
//                       numbers from byte 0, 0 in every other byte
//   all others          blank: 0xFF
// Erase goes through the scheme's blocks, so the mark block is erased too.
#include <cstdio>
#include <cstring>

#include "BBMgr_SkipOneMore.h"
#include "SchemeHeap.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MTK_Android_NAND_6516";
const char kMarkPosition[] = "BB: mark position";

// "BB: mark position" 0x0FFFFFFF, or absent.
constexpr std::uint32_t kDefaultMarkPosition = 24;

}  // namespace

class BBMgr_MTK6516 : public BBMgr_SkipOneMore {
public:
    using BBMgr_SkipOneMore::BBMgr_SkipOneMore;
    using BBMgr_SkipOneMore::BlockNumTranslate;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK6516>(params); }

    static const char MARK[41];

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int NeedBBMStyleErase() override { return 1; }
    ~BBMgr_MTK6516() override;

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start) override;
    void SwapBuff(std::uint8_t* buffer, std::uint32_t length) { ::SwapBuff(buffer, length); }

private:
    bool IsMarkPage(std::uint32_t page) const
    {
        const std::uint32_t p = m_pages_per_blk;
        return page == 0 || page == 1 || page == p - 4 || page == p - 2;
    }
    void BuildListPage(std::uint8_t* page, std::uint32_t dut);

    std::uint16_t m_wMarkBlock = 0;      // logical mark block: NumBlocksProgGet() - 1
    std::uint8_t m_bSetBBTable = 0;      // 1 once a power-up has listed the bad blocks
    std::uint32_t m_dwMarkPosition = kDefaultMarkPosition;
    std::uint8_t* m_pListPage[4] = {};   // per DUT, host heap
    std::uint8_t* m_pMarkPage = nullptr;   // host heap, all DUTs
    std::uint8_t* m_pBlankPage = nullptr;  // host heap, all DUTs
};

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

void BBMgr_MTK6516::Initialize()
{
    BadBlockMgr::Initialize();
    std::uint32_t position = 0;
    if (m_flashapi_p->SFValueGet(kMarkPosition, &position))
        m_dwMarkPosition = position == 0x0FFFFFFFu ? kDefaultMarkPosition : position;
    const std::uint64_t mark_at = 2 * (static_cast<std::uint64_t>(m_mainarea_sz_bytes / 2) + m_dwMarkPosition);
    if (mark_at >= m_page_sz_bytes || m_page_sz_bytes < sizeof MARK)
        Raise(553, __LINE__, kFile, "'BB: mark position' has bad value");

    HostBuffersTake(m_flashapi_p, m_pListPage, m_page_sz_bytes, 0x00, "Allocation of list page Failed.", __LINE__,
                    kFile);
    if (!m_pMarkPage)
        m_pMarkPage = HostBufferTake(m_flashapi_p, m_page_sz_bytes, 0xFF, "Allocation of mark page Failed.", __LINE__,
                                     kFile);
    if (!m_pBlankPage)
        m_pBlankPage = HostBufferTake(m_flashapi_p, m_page_sz_bytes, 0xFF, "Allocation of blank page Failed.",
                                      __LINE__, kFile);
    std::memset(m_pMarkPage, 0xFF, m_page_sz_bytes);
    std::memcpy(m_pMarkPage, MARK, sizeof MARK);
    m_pMarkPage[mark_at] = 0x00;

    m_wMarkBlock = static_cast<std::uint16_t>(NumBlocksProgGet() - 1);
    m_flashapi_p->BlockMapSet(1, NumBlocksProgGet() - 1, true);
    m_flashapi_p->BlockMapCommit();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

BBMgr_MTK6516::~BBMgr_MTK6516()
{
    HostBuffersGiveBack(m_flashapi_p, m_pListPage);
    HostBufferGiveBack(m_flashapi_p, m_pMarkPage);
    HostBufferGiveBack(m_flashapi_p, m_pBlankPage);
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    if (logical != m_wMarkBlock) {
        BBMgr_SkipOneMore::BlockNumTranslate(logical, phys, start);
        return;
    }
    // The mark block is the device's last block whatever its state.
    for (std::uint32_t i = 0; i < 4; ++i) phys[i] = IsUnmapped(i) ? kUnmapped : m_dev_blocks - 1;
}

void BBMgr_MTK6516::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != m_wMarkBlock) return;

    if (page == m_pages_per_blk - 1) {
        if (!m_bSetBBTable) return;
        mode = DATA_MODE_PER_SKT;
        for (std::uint32_t i = 0; i < 4; ++i) {
            BuildListPage(m_pListPage[i], i);
            data[i] = m_pListPage[i];
        }
        return;
    }
    // Pages of the scheme's own, never the image window: handed out per
    // socket, all four on the same page.
    mode = DATA_MODE_PER_SKT;
    std::uint8_t* own = IsMarkPage(page) ? m_pMarkPage : m_pBlankPage;
    for (int i = 0; i < 4; ++i) data[i] = own;
}

void BBMgr_MTK6516::BuildListPage(std::uint8_t* page, std::uint32_t dut)
{
    std::memset(page, 0, m_page_sz_bytes);
    const std::uint32_t fits = m_page_sz_bytes / 4;
    for (std::uint32_t k = 0; k < m_blk_bad_listed[dut] && k < fits; ++k) {
        const std::uint32_t block = m_blk_bad_list[dut][k].block;
        for (int b = 0; b < 4; ++b) page[4 * k + b] = static_cast<std::uint8_t>(block >> (24 - 8 * b));
    }
}

int BBMgr_MTK6516::BadBlocksReadNotify()
{
    m_bSetBBTable = 0;
    int answer = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", MARK);
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", 1);
    // The data blocks the job programs must stay below the mark block.
    if (FailSocketsThatOverrun(NumBlocksProgGet() - 1, m_dev_blocks - 1)) answer = 1;
    return answer;
}

BB_SCHEME_REGISTER(BBMgr_MTK6516::Construct, "MTK Android Nand Writer 6516", 238);
