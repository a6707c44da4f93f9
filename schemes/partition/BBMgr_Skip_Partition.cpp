// "Skip with Partition style" (28 partitions): every block outside the
// partitions and every partition's spare end blocks leave the program
// selection; the special mark table has 64 entries.
#include "SmpPartitionScheme.h"
#include "ose.h"

class BBMgr_SkipMPF : public SmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF>(params); }
    using SmpPartitionScheme::SmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        SetUpSkipPartitions("BBMgr_Skip_Partition");
    }

    // Partition n's Start is not 0xFFFFFFFF.
    bool IsPartitionUsed(std::uint32_t n) const { return m_dwPartitionStart[n] != partition::kUnused; }

    ~BBMgr_SkipMPF() override { dbgprintf("BBMgr_SkipMPF: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF::Construct, "Skip with Partition style", 66);
