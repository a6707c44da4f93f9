// "Monahans BBM" for a device with its own ECC: the table page leaves spare
// 8 + 16j .. 15 + 16j erased, and every block is verified without its spare.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_Monahans_InternalECC";
const MonahansLayout kLayout = {kFile, "BBMgr_Monahans_InternalECC", MonahansLayout::Spare::kInternal, false};
}  // namespace

class BBMgr_Monahans_InternalECC : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans_InternalECC>(params); }
    std::uint8_t QueryExpOnChipECCState(int) override { return 15; }
};

BB_SCHEME_REGISTER(BBMgr_Monahans_InternalECC::Construct, "Monahans with InternalECC", 230);
