// "Skip_SG_BBT_MPF" (unique ID 244): Skip_SG_BBT's table pages and places
// (SgBbt.h), with the image laid out in sixteen QMP partitions (blocks):
// only the partitions' data and the two table blocks are programmed, bad
// blocks are skipped inside each partition, and a socket whose partition
// holds more bad blocks than spare blocks is failed.
#include "../partition/PartitionMaps.h"
#include "BBMgr_Skip.h"
#include "SgBbt.h"
#include "TopDownPlacement.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_SG_BBT_MPF";
constexpr std::uint32_t kPartitions = partition::kQmpKeyCount;

}  // namespace

class BBMgr_SG_BBT_MPF : public BBMgr_Skip {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT_MPF>(params); }

    explicit BBMgr_SG_BBT_MPF(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS)
    {
        m_main_bytes = m_page_size * m_dev_word_size;
        m_spare_bytes = m_spare_size * m_dev_word_size;
        m_page_bytes = m_main_bytes + m_spare_bytes;
        m_block_bytes = m_page_bytes * m_pages_per_blk;
        table_ecc::CheckSgGeometry(*this, kFile);
        m_bb_mark_offset = 48;
        m_view = {kPartitions, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength, m_dwPartitionSize,
                  m_dwPartitionBadBlks[0], kPartitions, m_dwPartitionAttribute};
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
    ~BBMgr_SG_BBT_MPF() override;

    int IsPartitionUsed(std::uint32_t p) const { return m_dwPartitionStart[p] != partition::kUnused ? 1 : 0; }

    std::uint32_t m_main_bytes = 0;
    std::uint32_t m_spare_bytes = 0;
    std::uint32_t m_page_bytes = 0;
    std::uint32_t m_block_bytes = 0;
    std::uint32_t m_dwPartitionStart[kPartitions] = {};
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};
    std::uint32_t m_dwPartitionLength[kPartitions] = {};
    std::uint32_t m_dwPartitionSize[kPartitions] = {};
    std::uint32_t m_dwPartitionAttribute[kPartitions] = {};
    std::uint32_t m_dwPartitionBadBlks[4][kPartitions] = {};
    std::uint32_t* m_blk_map[4] = {};
    std::uint8_t* m_workspace_p = nullptr;

private:
    std::uint8_t* Pages(unsigned s) { return m_workspace_p + s * table_ecc::kSgSocketBytes; }

    partition::Partitions m_view{};
};

void BBMgr_SG_BBT_MPF::Initialize()
{
    BadBlockMgr::Initialize();
    partition::ReadPartitions(*this, partition::kQmpKeys, m_view, kFile);
    partition::AllocateMaps(*this, m_blk_map, kFile);
    partition::SelectPartitionDataOnly(*this, m_view, kFile);
    // An End of 0xFFFFFFFF, a Start past its End or data past its partition would index outside the maps.
    partition::CheckPartitionSizes(*this, partition::kQmpKeys, m_view, false, kFile);
    for (std::uint32_t j = 1; j < kPartitions; ++j) {
        if (!m_view.Used(j)) continue;
        for (std::uint32_t k = 0; k < j; ++k)
            if (m_view.Used(k) && m_dwPartitionStart[j] <= m_dwPartitionEnd[k] &&
                m_dwPartitionStart[k] <= m_dwPartitionEnd[j])
                partition::RaiseInvalidSetting(*this, partition::PartitionKey(partition::kQmpKeys, partition::kStartKey, j + 1),
                                               __LINE__, kFile);
    }
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 1, true);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 2, true);
    m_flashapi_p->BlockMapCommit();
    std::uint8_t* space = nullptr;
    const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < 4 * table_ecc::kSgSocketBytes)
        Raise(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_workspace_p = space;
}

void BBMgr_SG_BBT_MPF::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned s = 0; s < 4; ++s) table_ecc::ResetSgTables(Pages(s));
}

int BBMgr_SG_BBT_MPF::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    bool none_left = partition::MapBlocks(*this, m_view, m_blk_map, partition::kShortOnDut, kFile);
    table_ecc::PlaceTopDown(*this, m_blk_map, table_ecc::kSgTopBlocks);
    for (unsigned s = 0; s < 4; ++s) table_ecc::BuildSgTables(*this, s, Pages(s));
    // A partition's data may reach the table blocks.
    if (table_ecc::FailTopDownCollisions(*this, m_blk_map, table_ecc::kSgTopBlocks, &m_view)) none_left = true;
    return none_left ? 1 : 0;
}

void BBMgr_SG_BBT_MPF::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& window)
{
    if (!table_ecc::SgTablePage(*this, Pages(0), block, page)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) data[s] = table_ecc::SgTablePage(*this, Pages(s), block, page);
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF()
{
    dbgprintf("BBMgr_SG_BBT_MPF: dtor\n");
    partition::FreeMaps(*this, m_blk_map);
}

BB_SCHEME_REGISTER(BBMgr_SG_BBT_MPF::Construct, "Skip_SG_BBT_MPF", 244);
