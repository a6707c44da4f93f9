// "Qualcomm MSM EFS Skip": the EFS layout with the padding rule alone; the
// gap's image blocks continue the boot part's walk through the padding, and
// a gap block left without a padding block is taken out of the erase
// selection at power-up.
#include "EfsPartitionScheme.h"
#include "ose.h"

class BBMgr_QualcommSkipEFS : public EfsPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_QualcommSkipEFS>(params); }

    BBMgr_QualcommSkipEFS(BB_SCHEME_CTOR_PARAMS)
        : EfsPartitionScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = "BBMgr_QualcommSkipEFS";
    }

    int BadBlocksReadNotify() override
    {
        int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer != 0) return answer;
        for (unsigned i = 0; i < 4; ++i) {
            char text[120];
            if (PaddingTooSmall(i, text)) FailForBadBlocks(i, text, answer);
        }
        return FinishPowerUp(answer, true);
    }

    ~BBMgr_QualcommSkipEFS() override { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_QualcommSkipEFS::Construct, "Qualcomm MSM EFS Skip", 43);
