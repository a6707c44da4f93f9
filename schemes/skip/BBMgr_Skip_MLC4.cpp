// "Skip bad blocks MLC4": "Skip Bad Blocks" that leaves the pages of "Skip bad blocks MLC2"
// of logical block 0 without data.
#include "MlcPageSkip.h"
#include "ose.h"

namespace {
const BBMgr_MlcPageSkip::SkippedPages kSkipped = {
    kMlc2SkippedPages, sizeof kMlc2SkippedPages / sizeof kMlc2SkippedPages[0], "BBMgr_Skip_MLC4"};
}  // namespace

class BBMgr_Skip_MLC4 : public BBMgr_WithLayout<BBMgr_MlcPageSkip, kSkipped> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC4>(params); }
    ~BBMgr_Skip_MLC4() override { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC4::Construct, "Skip bad blocks MLC4", 176);
