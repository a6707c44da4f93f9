// "Skip_Inventec": "Skip Bad Blocks" with blocks 0 to 9 required good.  With
// this scheme selected the engine also marks the bad blocks at the first
// program.
#include "RequiredGoodSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Inventec";
}

class BBMgr_Skip_Inventec : public BBMgr_WithLayout<BBMgr_RequiredGoodSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_Inventec>(params); }

    void Initialize() override
    {
        BBMgr_RequiredGoodSkip::Initialize();
        m_dwReqGoodStart = 0;
        m_dwReqGoodCount = 10;
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    ~BBMgr_Skip_Inventec() override { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_Inventec::Construct, "Skip_Inventec", 88);
