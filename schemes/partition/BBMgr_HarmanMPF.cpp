// "Harman Multiple Partition style": the QMP partition scheme with the
// 64-entry special mark table of the "Skip with Partition style" schemes,
// whatever the page size.
#include "QmpPartitionScheme.h"
#include "ose.h"

class BBMgr_HarmanMPF : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_HarmanMPF>(params); }
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeQmp("BBMgr_HarmanMPF", 64, DutLineRules());
    }

    ~BBMgr_HarmanMPF() override { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_HarmanMPF::Construct, "Harman Multiple Partition style", 190);
