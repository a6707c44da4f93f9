// "X-Loader Skip": the generic partition scheme under its own entry.
#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_XLoader_Skip>(params); }
    using BBMgr_GenericMPF::BBMgr_GenericMPF;
    ~BBMgr_XLoader_Skip() override {}
};

BB_SCHEME_REGISTER(BBMgr_XLoader_Skip::Construct, "X-Loader Skip", 114);
