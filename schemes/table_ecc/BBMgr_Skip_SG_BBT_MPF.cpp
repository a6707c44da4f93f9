// "Skip_SG_BBT_MPF" (unique ID 244): Skip_SG_BBT's table pages and places
// (SgBbt.h), with the image laid out in sixteen QMP partitions (blocks):
// only the partitions' data and the two table blocks are programmed, bad
// blocks are skipped inside each partition, and a socket whose partition
// holds more bad blocks than spare blocks is failed.
#include "../partition/PartitionMaps.h"
#include "TopDownSkipScheme.h"
#include "SgBbt.h"
#include "TopDownPlacement.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_SG_BBT_MPF";
constexpr std::uint32_t kPartitions = partition::kQmpKeyCount;

}  // namespace

class BBMgr_SG_BBT_MPF : public SgBbtScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT_MPF>(params); }

    explicit BBMgr_SG_BBT_MPF(BB_SCHEME_CTOR_PARAMS) : SgBbtScheme(BB_SCHEME_CTOR_ARGS, kFile)
    {
        m_view = {kPartitions, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength, m_dwPartitionSize,
                  m_dwPartitionBadBlks[0], kPartitions, m_dwPartitionAttribute};
    }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SG_BBT_MPF() override;

    int IsPartitionUsed(std::uint32_t p) const { return m_dwPartitionStart[p] != partition::kUnused ? 1 : 0; }

    std::uint32_t m_dwPartitionStart[kPartitions] = {};
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};
    std::uint32_t m_dwPartitionLength[kPartitions] = {};
    std::uint32_t m_dwPartitionSize[kPartitions] = {};
    std::uint32_t m_dwPartitionAttribute[kPartitions] = {};
    std::uint32_t m_dwPartitionBadBlks[4][kPartitions] = {};

private:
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
    SelectTablesAndTakeWorkSpace();
}

int BBMgr_SG_BBT_MPF::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    bool none_left = partition::MapBlocks(*this, m_view, m_blk_map, partition::kShortOnDut, kFile);
    table_ecc::PlaceTopDown(*this, m_blk_map, table_ecc::kSgTopBlocks);
    BuildAllTables();
    // A partition's data may reach the table blocks.
    if (table_ecc::FailTopDownCollisions(*this, m_blk_map, table_ecc::kSgTopBlocks, &m_view)) none_left = true;
    return none_left ? 1 : 0;
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF()
{
    dbgprintf("BBMgr_SG_BBT_MPF: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_SG_BBT_MPF::Construct, "Skip_SG_BBT_MPF", 244);
