// "Monahans BBM" whose table page carries ECC_Monahans_2_3BByte at spare
// 40 + 6j; "ECC Byte Swap Enable" keeps the straight order on a 16-bit bus.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_Monahans_AtmelECC";
const MonahansLayout kLayout = {kFile, "BBMgr_Monahans_AtmelECC", MonahansLayout::Spare::kAtmel, false};
}  // namespace

class BBMgr_Monahans_AtmelECC : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans_AtmelECC>(params); }
};

BB_SCHEME_REGISTER(BBMgr_Monahans_AtmelECC::Construct, "Monahans with AtmelECC", 201);
