// "Skip_SG_BBT" (unique ID 227): bad blocks skipped from block 0 and the SG
// boot loader's two table copies (SgBbt.h) in pages 0 and 1 of logical
// D - 1 and D - 2, placed on each socket's two highest good blocks; marks
// at spare byte 48.  Logical D - M .. D - 3 (D device blocks, M the limit)
// have no place.
#include "../partition/PartitionMaps.h"
#include "TopDownSkipScheme.h"
#include "SgBbt.h"
#include "TopDownPlacement.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_SG_BBT";

}  // namespace

class BBMgr_SG_BBT : public SgBbtScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT>(params); }

    explicit BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS) : SgBbtScheme(BB_SCHEME_CTOR_ARGS, kFile) {}

    void Initialize() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SG_BBT() override;
};

void BBMgr_SG_BBT::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_blk_bad_max + table_ecc::kSgTopBlocks > m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    partition::AllocateMaps(*this, m_blk_map, kFile);
    SelectTablesAndTakeWorkSpace();
}

int BBMgr_SG_BBT::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    table_ecc::BuildSkipTopDownMaps(*this, m_blk_map, m_dev_blocks - m_blk_bad_max, table_ecc::kSgTopBlocks);
    BuildAllTables();
    // From M - 1 bad blocks a selected skipped block can reach the table blocks.
    return table_ecc::FailTopDownCollisions(*this, m_blk_map, table_ecc::kSgTopBlocks) ? 1 : 0;
}

BBMgr_SG_BBT::~BBMgr_SG_BBT()
{
    dbgprintf("BBMgr_SG_BBT: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_SG_BBT::Construct, "Skip_SG_BBT", 227);
