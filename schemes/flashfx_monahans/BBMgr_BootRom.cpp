// "Boot Rom": the Monahans relocation table with its reserve from the "RBA
// area" settings, replacements downward or (direction 0) upward, and the boot
// ROM's BCH code always at spare 32..61 of the table page.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_BootRom";
const MonahansLayout kLayout = {kFile, "BBMgr_BootRom", MonahansLayout::Spare::kBch, true};
}  // namespace

class BBMgr_BootRom : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_BootRom>(params); }
};

BB_SCHEME_REGISTER(BBMgr_BootRom::Construct, "Boot Rom", 225);
