// "PAN No Map style": the boot-area replacement of PanNoMapScheme; a socket
// fails when it lists more bad blocks than the boot area's replacement area
// holds.
#include "PanNoMapScheme.h"
#include "ose.h"

namespace {
const PanNoMapScheme::Rule kRule = {nullptr, false, "Too many bad blocks in SKT%d (%d bad blks)", "BBMgr_PAN_No_Map"};
}

class BBMgrPAN_No_Map : public PanNoMapScheme {
public:
    explicit BBMgrPAN_No_Map(BB_SCHEME_CTOR_PARAMS) : PanNoMapScheme(BB_SCHEME_CTOR_ARGS, kRule) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrPAN_No_Map>(params); }
    ~BBMgrPAN_No_Map() override { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgrPAN_No_Map::Construct, "PAN No Map style", 127);
