// "Skip Bad Blocks for MLC": "Skip Bad Blocks" that leaves pages 2 to 5, 126 and 127
// of logical block 0 without data.
#include "MlcPageSkip.h"
#include "ose.h"

namespace {
const std::uint32_t kMlcSkippedPages[6] = {2, 3, 4, 5, 126, 127};
const BBMgr_MlcPageSkip::SkippedPages kSkipped = {
    kMlcSkippedPages, sizeof kMlcSkippedPages / sizeof kMlcSkippedPages[0], "BBMgr_Skip_MLC"};
}  // namespace

class BBMgr_Skip_MLC : public BBMgr_WithLayout<BBMgr_MlcPageSkip, kSkipped> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC>(params); }
    ~BBMgr_Skip_MLC() override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC::Construct, "Skip Bad Blocks for MLC", 98);
