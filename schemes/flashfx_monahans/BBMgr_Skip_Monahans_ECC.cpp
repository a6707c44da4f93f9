// "Skip With Monahans ECC": the family's name on a plain skip scheme, with
// neither table nor code.
#include "../skip/SkipRules.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Monahans_ECC";
}  // namespace

class BBMgr_Skip_Monahans_ECC : public BBMgr_WithLayout<BBMgr_DirectSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_Monahans_ECC>(params); }
    ~BBMgr_Skip_Monahans_ECC() override { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_Monahans_ECC::Construct, "Skip With Monahans ECC", 192);
