// "Skip bad blocks MLC3": "Skip Bad Blocks" that, while the host runs
// operation 3, leaves every page whose image data are blank (all 0xFF)
// without data.
#include "BlankPageSkip.h"
#include "SkipRules.h"
#include "ose.h"

class BBMgr_Skip_MLC3 : public BlankPageSkipping<BBMgr_DirectSkip> {
public:
    BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS)
        : BlankPageSkipping(BB_SCHEME_CTOR_ARGS, "BBMgr_Skip_MLC3")
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC3>(params); }

    ~BBMgr_Skip_MLC3() override { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC3::Construct, "Skip bad blocks MLC3", 139);
