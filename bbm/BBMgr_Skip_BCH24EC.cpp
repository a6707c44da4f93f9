// The skip scheme under its own name; only its destructor line differs.
#include "BBMgr_Skip.h"
#include "ose.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_BCH24EC>(params); }
    ~BBMgr_Skip_BCH24EC() override { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_BCH24EC::Construct, "Skip BCH24-EC", 251);
