// "Skip with Partition V21 style": "Skip with Partition style" with a
// special block range that is mapped two blocks at a time onto pairs of
// adjacent good blocks; a pair holding a bad block is skipped whole.  The
// range takes effect only in a partition that holds it whole.
#include "SmpPartitionScheme.h"
#include "ose.h"

class BBMgr_SkipMPF_V21 : public SmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF_V21>(params); }
    using SmpPartitionScheme::SmpPartitionScheme;

    void Initialize() override
    {
        static const char* const kFile = "BBMgr_Skip_Partition_V21";
        BadBlockMgr::Initialize();
        m_dwSpecialRangeStart = 509;
        m_dwSpecialRangeEnd = 3708;
        m_flashapi_p->SFValueGet("SWP: Special Range Start Block", &m_dwSpecialRangeStart);
        m_flashapi_p->SFValueGet("SWP: Special Range End Block", &m_dwSpecialRangeEnd);
        if ((m_dwSpecialRangeEnd - m_dwSpecialRangeStart + 1) % 2 != 0)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "The special Range must have even number of blocks!");
        m_range = {m_dwSpecialRangeStart, m_dwSpecialRangeEnd};
        m_pPairedRange = &m_range;

        SetUpSkipPartitions(kFile);
    }

    ~BBMgr_SkipMPF_V21() override { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

    std::uint32_t m_dwSpecialRangeStart = 509;   // "SWP: Special Range Start Block"
    std::uint32_t m_dwSpecialRangeEnd = 3708;    // "SWP: Special Range End Block", inclusive

private:
    partition::PairedRange m_range{};
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF_V21::Construct, "Skip with Partition V21 style", 215);
