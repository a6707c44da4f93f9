// "Skip_SG_BBT" (unique ID 227): bad blocks skipped from block 0 and the SG
// boot loader's two table copies (SgBbt.h) in pages 0 and 1 of logical
// D - 1 and D - 2, placed on each socket's two highest good blocks; marks
// at spare byte 48.  Logical D - M .. D - 3 (D device blocks, M the limit)
// have no place.
#include "../partition/PartitionMaps.h"
#include "BBMgr_Skip.h"
#include "SgBbt.h"
#include "TopDownPlacement.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_SG_BBT";

}  // namespace

class BBMgr_SG_BBT : public BBMgr_Skip {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT>(params); }

    explicit BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS)
    {
        m_main_bytes = m_page_size * m_dev_word_size;
        m_spare_bytes = m_spare_size * m_dev_word_size;
        m_page_bytes = m_main_bytes + m_spare_bytes;
        m_block_bytes = m_page_bytes * m_pages_per_blk;
        table_ecc::CheckSgGeometry(*this, kFile);
        m_bb_mark_offset = 48;
    }

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        partition::TranslateByMaps(*this, m_blk_map, logical, phys, kFile);
    }
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SG_BBT() override;

    std::uint32_t m_main_bytes = 0;
    std::uint32_t m_spare_bytes = 0;
    std::uint32_t m_page_bytes = 0;
    std::uint32_t m_block_bytes = 0;
    std::uint32_t* m_blk_map[4] = {};
    std::uint8_t* m_workspace_p = nullptr;

private:
    std::uint8_t* Pages(unsigned s) { return m_workspace_p + s * table_ecc::kSgSocketBytes; }
};

void BBMgr_SG_BBT::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_blk_bad_max + table_ecc::kSgTopBlocks > m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    partition::AllocateMaps(*this, m_blk_map, kFile);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 1, true);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 2, true);
    m_flashapi_p->BlockMapCommit();
    std::uint8_t* space = nullptr;
    const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < 4 * table_ecc::kSgSocketBytes)
        Raise(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_workspace_p = space;
}

void BBMgr_SG_BBT::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned s = 0; s < 4; ++s) table_ecc::ResetSgTables(Pages(s));
}

int BBMgr_SG_BBT::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    table_ecc::BuildSkipTopDownMaps(*this, m_blk_map, m_dev_blocks - m_blk_bad_max, table_ecc::kSgTopBlocks);
    for (unsigned s = 0; s < 4; ++s) table_ecc::BuildSgTables(*this, s, Pages(s));
    // From M - 1 bad blocks a selected skipped block can reach the table blocks.
    return table_ecc::FailTopDownCollisions(*this, m_blk_map, table_ecc::kSgTopBlocks) ? 1 : 0;
}

void BBMgr_SG_BBT::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& window)
{
    if (!table_ecc::SgTablePage(*this, Pages(0), block, page)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) data[s] = table_ecc::SgTablePage(*this, Pages(s), block, page);
}

BBMgr_SG_BBT::~BBMgr_SG_BBT()
{
    dbgprintf("BBMgr_SG_BBT: dtor\n");
    partition::FreeMaps(*this, m_blk_map);
}

BB_SCHEME_REGISTER(BBMgr_SG_BBT::Construct, "Skip_SG_BBT", 227);
