// "Skip BBT": physical block 0 of every device holds a table of translated
// blocks.  The image's last logical block is replaced by that table and
// placed in block 0; every other logical block j is skipped from physical
// block j + 1 on.  Image blocks from "Special partition end block" on are
// left out of the program map.
//
// Table of a socket: n + 1 big-endian 16-bit entries, n = m_dev_blocks -
// m_blk_bad_max: entry 0 = 0 (the table's own block), entry j + 1 = the
// physical block of logical block j (0 for the table block itself; 0xFFFF
// for a block beyond the image that the socket has no room for).  Page p of
// the table block holds entries p e .. p e + e - 1 (e = main bytes / 2) in
// its main area, 0xFF after the last entry and in the whole spare area.
#include <cstring>

#include "BBMgr_Skip.h"
#include "SchemeHeap.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_BBT";
const char kSpecialEnd[] = "Special partition end block";

}  // namespace

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_BBT>(params); }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() override;

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start) override;

    void mapblock();

private:
    bool IsTableBlock(std::uint32_t logical) { return logical == NumBlocksProgGet() - 1; }
    void BuildTablePage(std::uint8_t* page, const std::uint8_t* table, std::uint32_t page_index) const;

    std::uint16_t m_wSpecialEndBlock = 0;
    std::uint8_t* m_pBlockTable[4] = {};  // per DUT: m_dwTableEntries + 1 big-endian entries, host heap
    std::uint32_t m_dwTableEntries = 0;
    std::uint8_t* m_pTablePage[4] = {};  // per DUT: the table page handed out, host heap
};

void BBMgr_Skip_BBT::Initialize()
{
    BadBlockMgr::Initialize();
    m_dwTableEntries = m_dev_blocks - m_blk_bad_max;

    std::uint32_t end = m_dev_blocks;
    m_flashapi_p->SFValueGet(kSpecialEnd, &end);
    m_wSpecialEndBlock = static_cast<std::uint16_t>(end);
    for (std::uint32_t b = m_wSpecialEndBlock; b < m_dev_blocks; ++b) m_flashapi_p->BlockMapSet(1, b, false);
    m_flashapi_p->BlockMapSet(1, NumBlocksProgGet() - 1, true);
    m_flashapi_p->BlockMapCommit();

    HostBuffersTake(m_flashapi_p, m_pBlockTable, 2 * m_dwTableEntries + 2, 0xFF, "Allocation of block table Failed.",
                    __LINE__, kFile);
    HostBuffersTake(m_flashapi_p, m_pTablePage, m_page_sz_bytes, 0xFF, "Allocation of table page Failed.", __LINE__,
                    kFile);
}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT()
{
    HostBuffersGiveBack(m_flashapi_p, m_pBlockTable);
    HostBuffersGiveBack(m_flashapi_p, m_pTablePage);
    dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip_BBT::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    if (IsTableBlock(logical)) {
        for (int i = 0; i < 4; ++i) phys[i] = 0;
        return;
    }
    BBMgr_Skip::BlockNumTranslate(logical + 1, phys, start);
}

int BBMgr_Skip_BBT::BadBlocksReadNotify()
{
    const int answer = BadBlockMgr::BadBlocksReadNotify();
    mapblock();
    return answer;
}

void BBMgr_Skip_BBT::mapblock()
{
    const std::uint32_t image = NumBlocksProgGet();
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint8_t* table = m_pBlockTable[i];
        table[0] = 0;
        table[1] = 0;
        for (std::uint32_t j = 0; j < m_dwTableEntries; ++j) {
            std::uint32_t phys = 0;
            if (j != image - 1) {
                phys = SkipTranslate(i, j + 1, 0);
                // Only a block beyond the image can run past the device.
                if (phys >= m_dev_blocks) phys = 0xFFFF;
            }
            table[2 * (j + 1)] = static_cast<std::uint8_t>(phys >> 8);
            table[2 * (j + 1) + 1] = static_cast<std::uint8_t>(phys);
        }
    }
}

void BBMgr_Skip_BBT::BuildTablePage(std::uint8_t* page, const std::uint8_t* table, std::uint32_t page_index) const
{
    std::memset(page, 0xFF, m_page_sz_bytes);
    const std::uint64_t table_bytes = 2 * static_cast<std::uint64_t>(m_dwTableEntries) + 2;
    const std::uint64_t from = static_cast<std::uint64_t>(page_index) * m_mainarea_sz_bytes;
    if (from >= table_bytes) return;
    const std::uint64_t rest = table_bytes - from;
    std::memcpy(page, table + from, rest < m_mainarea_sz_bytes ? rest : m_mainarea_sz_bytes);
}

void BBMgr_Skip_BBT::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                 ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsTableBlock(block)) return;
    mode = DATA_MODE_PER_SKT;
    for (std::uint32_t i = 0; i < 4; ++i) {
        BuildTablePage(m_pTablePage[i], m_pBlockTable[i], page);
        data[i] = m_pTablePage[i];
    }
}

BB_SCHEME_REGISTER(BBMgr_Skip_BBT::Construct, "Skip BBT", 247);
