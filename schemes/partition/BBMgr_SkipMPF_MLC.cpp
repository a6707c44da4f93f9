// "Multiple Parition Skip for MLC": the QMP partition scheme for MLC parts,
// whose blank pages must stay erased: while the host programs without
// verifying (operation 3) a page whose image data are all 0xFF is
// programmed on no socket.  The special mark table is the 64-entry table of
// the "Skip with Partition style" schemes.
#include "BlankPageSkip.h"
#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_SkipMPF_MLC";
}  // namespace

class BBMgr_SkipMPF_MLC : public BlankPageSkipping<QmpPartitionScheme> {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF_MLC>(params); }
    using BlankPageSkipping::BlankPageSkipping;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeQmp(kFile, 64, DutLineRules());
    }

    ~BBMgr_SkipMPF_MLC() override { dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF_MLC::Construct, "Multiple Parition Skip for MLC", 153);
