// "AMAX GBBM v2.2": GBBM v2.2 as Gbbm22Scheme.h lays it out, with every
// special page rebuilt (and every failure report repeated) whenever logical
// block 0, page 0 is asked for.
#include "Gbbm22Scheme.h"

namespace {

const gbbm::Gbbm22Variant kAmax = {"BBMgr_GBBM22_AMAX", "BBMgr_GBBM22_AMAX::ctor\n", "BBMgr_GBBM22_AMAX: dtor\n",
                                   true};

}  // namespace

class BBMgr_GBBM22_AMAX : public gbbm::Gbbm22Scheme {
public:
    explicit BBMgr_GBBM22_AMAX(BB_SCHEME_CTOR_PARAMS) : Gbbm22Scheme(kAmax, BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GBBM22_AMAX>(params); }
};

BB_SCHEME_REGISTER(BBMgr_GBBM22_AMAX::Construct, "AMAX GBBM v2.2", 112);
