// Monahans BBM: the relocation table in the last page of block 0 and, with "Spare area"
// set, ECC_Monahans_6BYTE of each sector of that page at spare 40 + 6j.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_Monahans";
const MonahansLayout kLayout = {kFile, "BBMgr_Monahans", MonahansLayout::Spare::kSixByte, false};
}  // namespace

class BBMgr_Monahans : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans>(params); }
};

BB_SCHEME_REGISTER(BBMgr_Monahans::Construct, "Monahans BBM", 108);
