// "Skip with Partition style" (16 partitions, plain form): the spare end
// blocks of partitions 2 and up leave the program selection; the first
// partition's, and the blocks outside the partitions, stay as the host's
// map has them.
#include "SmpPartitionScheme.h"
#include "ose.h"

class BBMgr_SkipMPF_No_OMAP : public SmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF_No_OMAP>(params); }
    using SmpPartitionScheme::SmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        ReadSmpSettings("BBMgr_Skip_Partition_NO_OMAP_boot", 16, true, false);
        DeselectSpareBlocks(1);
        m_flashapi_p->BlockMapCommit();
        partition::AllocateMaps(*this, m_dwBlockMap, m_szFile);
    }

    ~BBMgr_SkipMPF_No_OMAP() override { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF_No_OMAP::Construct, "Skip with Partition style", 149);
