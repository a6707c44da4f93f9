// "Monahans BBM" with software ECC in the first "OMAP ECC Block Cnt" blocks
// (default 1) and the device's own ECC in the rest.
#include "MonahansTable.h"
#include "../skip/SkipRules.h"

namespace {
const char kFile[] = "BBMgr_Monahans_InternalECC_V2";
const MonahansLayout kLayout = {kFile, "BBMgr_Monahans_InternalECC_V2", MonahansLayout::Spare::kOmap, false};
}  // namespace

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_WithLayout<BBMgr_MonahansTable, kLayout> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans_InternalECC_V2>(params); }
    // The first blocks carry the software code; the device's own ECC protects the rest.
    std::uint8_t QueryExpOnChipECCState(int block) override
    {
        return block >= 0 && std::uint32_t(block) < m_omap_ecc_blk_cnt ? 0 : 15;
    }
};

BB_SCHEME_REGISTER(BBMgr_Monahans_InternalECC_V2::Construct, "Monahans with InternalECC V2", 233);
