// "Monahans BBM" with the boot ROM's BCH code in place of the 6-byte sector
// code: with "Spare area" set, the table page's spare 32..61.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_Monahans_with_BCH_ECC";
const MonahansLayout kLayout = {kFile, "BBMgr_Monahans", MonahansLayout::Spare::kBch, false};
}  // namespace

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans_with_BCH_ECC>(params); }
};

BB_SCHEME_REGISTER(BBMgr_Monahans_with_BCH_ECC::Construct, "Monahans with BCH ECC", 248);
