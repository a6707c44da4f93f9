// "PAN No Map Config style": the boot-area replacement of PanNoMapScheme; a
// socket fails when its bad blocks inside the boot area exceed the setting
// "# of Allowable Bad Blocks in Boot Area" (the replacement area's size when
// absent).
#include "PanNoMapScheme.h"
#include "ose.h"

namespace {
const PanNoMapScheme::Rule kRule = {"# of Allowable Bad Blocks in Boot Area", true,
                                    "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                                    "BBMgr_PAN_No_Map_Config"};
}

class BBMgrPAN_No_Map_Config : public PanNoMapScheme {
public:
    explicit BBMgrPAN_No_Map_Config(BB_SCHEME_CTOR_PARAMS) : PanNoMapScheme(BB_SCHEME_CTOR_ARGS, kRule) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrPAN_No_Map_Config>(params); }
    ~BBMgrPAN_No_Map_Config() override { dbgprintf("BBMgrPAN_No_Map_Config: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgrPAN_No_Map_Config::Construct, "PAN No Map Config style", 169);
