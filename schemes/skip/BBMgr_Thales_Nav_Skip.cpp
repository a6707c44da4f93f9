// "Thales Navigation Skip": "Skip Bad Blocks" on the factory marks.
#include "NavigationSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Thales_Nav_Skip";
}

class BBMgr_Thales_Nav_Skip : public BBMgr_WithLayout<BBMgr_NavigationSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Thales_Nav_Skip>(params); }
    ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Thales_Nav_Skip::Construct, "Thales Navigation Skip", 23);
